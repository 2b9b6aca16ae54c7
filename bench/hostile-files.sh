#!/usr/bin/env bash
# Peak memory and time of one extraction of each hostile file (whole process), then three of the
# worst at once in one server under a 2 GB address-space limit: it must answer all three and live.
#   bench/hostile-files.sh [BUILD_FOLDER]     (default: build)
# Needs python3, /usr/bin/time and prlimit (util-linux).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
extract="$build/bench/nearkit_bench_extract_file"
server="$build/nearkit"
[[ -x "$extract" && -x "$server" ]] || { echo "build $extract and $server first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_hostile_files.py" "$work"
printf 'target: each at most 300 MB peak and 5 s\n'
for file in "$work"/*; do
    status=0
    /usr/bin/time -f "%e %M" -o "$work/.time" "$extract" "$file" > /dev/null 2> "$work/.answer" || status=$?
    read -r seconds kilobytes < <(tail -n 1 "$work/.time")
    printf '%-36s %6.2f s %8.1f MB  exit %d  %s\n' "$(basename "$file")" "$seconds" "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')" \
        "$status" "$(head -c 150 "$work/.answer" | head -n 1)"
done

python3 - "$server" "$work" <<'PY'
import json, os, subprocess, sys, time
server, work = sys.argv[1], sys.argv[2]
files = ['nested-50-million.docx', 'empty-paragraphs-40-million.docx', 'text-page-40-mb.pdf']
limit = 2 << 30
process = subprocess.Popen(['prlimit', f'--as={limit}', server, '--mcp'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, env=dict(os.environ, HOME=work, XDG_CACHE_HOME=work, XDG_CONFIG_HOME=work))
def send(message):
    process.stdin.write((json.dumps(message) + '\n').encode())
    process.stdin.flush()
send({'jsonrpc': '2.0', 'id': 0, 'method': 'initialize', 'params': {'protocolVersion': '2025-06-18', 'capabilities': {},
      'clientInfo': {'name': 'bench', 'version': '1'}}})
process.stdout.readline()
start = time.monotonic()
for number, name in enumerate(files, 1):
    send({'jsonrpc': '2.0', 'id': number, 'method': 'tools/call',
          'params': {'name': 'local_extract_text', 'arguments': {'path': os.path.join(work, name)}}})
answered = {}
while len(answered) < len(files):
    line = process.stdout.readline()
    if not line:
        break
    answer = json.loads(line)
    text = answer.get('result', {}).get('content', [{}])[0].get('text', '')
    answered[answer['id']] = text.splitlines()[0][:90] if text else json.dumps(answer)[:90]
send({'jsonrpc': '2.0', 'id': 99, 'method': 'ping'})
alive = bool(process.stdout.readline())
print(f'three at once under a 2 GB address-space limit: {len(answered)} of 3 answered in {time.monotonic() - start:.2f} s, '
      f'server {"alive" if alive else "gone"}')
for number, name in enumerate(files, 1):
    print(f'  {name:36} {answered.get(number, "(no answer)")}')
process.stdin.close()
process.wait(timeout=10)
PY
