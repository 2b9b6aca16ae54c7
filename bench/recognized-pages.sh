#!/usr/bin/env bash
# A 24-page scan read through the notes by one server process, then again by a new one that
# finds the pages it recognised in the page cache: the two times as a ratio from one run, and
# whether both gave the same text of every page, byte for byte (the script fails if not).
#   bench/recognized-pages.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixtures=(ocr-single-column.html ocr-table.html ocr-label-value.html ocr-full-page.html)
for ((i = 0; i < 24; i++)); do
    mutool convert -o "$work/page.pdf" "$here/../tests/data/extract/${fixtures[i % 4]}" 2>/dev/null
    mutool draw -q -r 144 -o "$work/page$(printf %02d "$i").png" "$work/page.pdf" 1 2>/dev/null
done
mutool convert -o "$work/scan.pdf" "$work"/page*.png 2>/dev/null
mkdir "$work/home"
read -r calls pages first _ _ < <(python3 "$here/follow_notes.py" "$build/nearkit" "$work/scan.pdf" "$work/home" "$work/first.txt")
read -r _ _ again _ _ < <(python3 "$here/follow_notes.py" "$build/nearkit" "$work/scan.pdf" "$work/home" "$work/again.txt")
if cmp -s "$work/first.txt" "$work/again.txt"; then
    same="the same text, byte for byte ($(wc -c < "$work/first.txt") bytes of $pages pages)"
else
    same="DIFFERENT texts: $(cmp "$work/first.txt" "$work/again.txt" | head -1)"
fi
printf '24-page scan: first reading %.2f s (%s calls), again in a new process %.3f s: %.1fx faster (target >= 20), %s\n' \
    "$first" "$calls" "$again" "$(echo "$first / $again" | bc -l)" "$same"
[[ $same == the* ]]
