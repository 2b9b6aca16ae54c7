#!/usr/bin/env bash
# Whole-process time and peak memory of reading documents and a large code-page-949 file,
# Nearkit's extractor side by side with the Debian converters, as ratios from one run.
#   bench/documents-and-encodings.sh [BUILD_FOLDER]     (default: build)
# Needs python3 and /usr/bin/time; odt2txt and docx2txt are compared when installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
extract="$build/bench/nearkit_bench_extract_file"
[[ -x "$extract" ]] || { echo "build $extract first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_documents.py" "$work"

# Best of three runs: "seconds peak-kilobytes".
measure() {
    local best="" run
    for run in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out" 2> /dev/null
        read -r seconds kilobytes < "$work/time"
        if [[ -z "$best" ]] || awk -v a="$seconds" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
            best="$seconds $kilobytes"
        fi
    done
    echo "$best"
}

compare() {
    local label=$1 file=$2
    shift 2
    if ! command -v "$1" > /dev/null; then
        printf '%-34s %s not installed\n' "$label" "$1"
        return
    fi
    local ours theirs
    ours=$(measure "$extract" "$file")
    theirs=$(measure "$@")
    awk -v label="$label" -v tool="$1" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
        split(ours, o, " "); split(theirs, t, " ");
        printf "%-34s nearkit %6.2f s %7.1f MB | %-9s %6.2f s %7.1f MB | time %.2fx, memory %.2fx\n",
            label, o[1], o[2] / 1024, tool, t[1], t[2] / 1024, (o[1] > 0 ? t[1] / o[1] : 0), (o[2] > 0 ? t[2] / o[2] : 0)
    }'
}

printf 'ratios are reference / nearkit: above 1 means nearkit is faster or smaller\n'
compare "100 MB text in code page 949" "$work/korean-100mb.txt" iconv -f CP949 -t UTF-8 "$work/korean-100mb.txt"
compare "300-page .docx" "$work/letter-300-pages.docx" docx2txt "$work/letter-300-pages.docx" -
compare "300-page .odt" "$work/letter-300-pages.odt" odt2txt "$work/letter-300-pages.odt"
