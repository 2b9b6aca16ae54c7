#!/usr/bin/env bash
# local_find_in_file on a 300-page text PDF, as an AI app meets it: a fresh `nearkit --mcp` is
# spawned, initialized and asked for one word that stands on one page; the time runs from the
# spawn to the tool's answer (the engine module is loaded at that first call). Beside it, in the
# same run: pdftotext reading the whole file. Two files: one converted from HTML with embedded
# fonts, one of dense Helvetica lines. Target: find-in-file / pdftotext no more than 1.5.
#
#   bench/find-in-file.sh [build-folder] [runs]     (default: build, 7; needs poppler-utils, mupdf-tools)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-7}
tool="$build/bench/nearkit_bench_pdf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

# The HTML file's word stands on page 217 only; the dense file's word is one of its filler words,
# on many pages, so that the answer lists the most it may.
"$tool" make-html "$work/text300.html" 300
python3 - "$work/text300.html" <<'EOF'
import sys
path = sys.argv[1]
html = open(path).read().split('<div')
html[217] = html[217].replace('<p>', '<p>quetzal ', 1)
open(path, 'w').write('<div'.join(html))
EOF
mutool convert -o "$work/converted300.pdf" "$work/text300.html" 2> /dev/null
"$tool" make-text "$work/dense300.pdf" 300

# Seconds from spawning a server to the answer of its first call, which must not be an error.
first_call() {
    python3 - "$build/nearkit" "$work/home" "$1" "$2" <<'EOF'
import json, os, subprocess, sys, time
executable, home, path, query = sys.argv[1:5]
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache")
begin = time.monotonic()
server = subprocess.Popen([executable, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize",
    "params": {"protocolVersion": "2025-06-18", "clientInfo": {"name": "bench"}}}) + "\n")
server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": 2, "method": "tools/call",
    "params": {"name": "local_find_in_file", "arguments": {"path": path, "query": query}}}) + "\n")
server.stdin.flush()
server.stdout.readline()
answer = json.loads(server.stdout.readline())
elapsed = time.monotonic() - begin
server.stdin.close()
server.wait()
result = answer["result"]
if result["isError"]:
    sys.exit("error answer: " + result["content"][0]["text"])
print(f"{elapsed:.3f}", result["content"][0]["text"].split("\n")[0], file=sys.stderr)
print(f"{elapsed:.3f}")
EOF
}

seconds() {
    local begin end
    begin=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    awk -v n=$((end - begin)) 'BEGIN { printf "%.3f", n / 1e9 }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "== local_find_in_file, first call of a fresh server, vs pdftotext of the whole file (medians of $runs, alternating)"
for file in converted300:quetzal dense300:strategy; do
    name=${file%%:*} word=${file##*:}
    pdf="$work/$name.pdf"
    ours=() poppler=()
    for ((i = 0; i < runs; i++)); do
        ours+=("$(first_call "$pdf" "$word" 2> "$work/header")")
        poppler+=("$(seconds pdftotext "$pdf" "$work/poppler.txt")")
    done
    o=$(median "${ours[@]}") p=$(median "${poppler[@]}")
    printf '  %s.pdf: "%s"  %s\n' "$name" "$word" "$(cut -d' ' -f2- "$work/header")"
    printf '    find-in-file %6.3f s   pdftotext %6.3f s   ratio %.2f (target <= 1.5)\n' "$o" "$p" "$(awk -v o="$o" -v p="$p" 'BEGIN { print o / p }')"
done
