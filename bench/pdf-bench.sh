#!/usr/bin/env bash
# PDF reading benchmarks, each a ratio within one run on this machine:
#   1. text layer of generated 500-page PDFs (one converted from HTML with embedded fonts, one of
#      dense Helvetica lines): our extractor (text layers on as many threads as the server uses, and
#      on one) vs pdftotext and mutool draw -F txt (wall time, peak RSS);
#   2. a 400-page PDF read to its end by following the notes in one `nearkit --mcp` session (from the
#      first call to the last answer) vs pdftotext on the whole file, per page;
#   3. scanned pages read within one 40-second call, page by page vs with read-ahead;
#   4. peak RSS reading 100 vs 1,000 scanned pages (the difference must stay under 50 MB).
#
#   bench/pdf-bench.sh [build-folder]        (default: build; needs poppler-utils, mupdf-tools, time)
set -euo pipefail

build=${1:-build}
tool="$build/bench/nearkit_bench_pdf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Recognition threads must not spin against each other's OpenMP threads, as in the server.
export OMP_THREAD_LIMIT=1

# Runs a command, prints "seconds peak-KB" of it; its own output goes to $work/out.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out" 2> "$work/errors"
    cat "$work/time"
}

best_of_three() {
    local best="" line
    for _ in 1 2 3; do
        line=$(measure "$@")
        if [[ -z "$best" ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
            best=$line
        fi
    done
    echo "$best"
}

echo "== 1. Text layer, 500 pages (best of 3: seconds, peak RSS KB)"
"$tool" make-html "$work/text500.html" 500
mutool convert -o "$work/converted500.pdf" "$work/text500.html" 2> /dev/null
"$tool" make-text "$work/dense500.pdf" 500
for file in converted500 dense500; do
    pdf="$work/$file.pdf"
    echo "  $file.pdf ($(mutool info "$pdf" 2> /dev/null | awk '/^Pages:/ { print $2 }') pages)"
    ours=$(best_of_three "$tool" read "$pdf" --ocr-threads 0)
    alone=$(best_of_three "$tool" read "$pdf" --ocr-threads 0 --threads 1)
    poppler=$(best_of_three pdftotext "$pdf" "$work/poppler.txt")
    mutool=$(best_of_three mutool draw -q -F txt -o "$work/mutool.txt" "$pdf")
    printf '    nearkit    %s\n    one thread %s\n    pdftotext  %s\n    mutool     %s\n' "$ours" "$alone" "$poppler" "$mutool"
    awk -v o="${ours%% *}" -v a="${alone%% *}" -v p="${poppler%% *}" -v m="${mutool%% *}" \
        'BEGIN { printf "    time ratio: nearkit/pdftotext %.2f, nearkit/mutool %.2f, one thread/pdftotext %.2f\n", o / p, o / m, a / p }'
done

echo "== 2. A 400-page PDF read to its end through the notes, one server session (medians of 5, alternating)"
"$tool" make-html "$work/text400.html" 400
mutool convert -o "$work/converted400.pdf" "$work/text400.html" 2> /dev/null
session=() poppler=()
for _ in 1 2 3 4 5; do
    read -r calls pages reading _ < <(python3 "$(dirname "$0")/follow_notes.py" "$build/nearkit" "$work/converted400.pdf")
    session+=("$reading")
    line=$(measure pdftotext "$work/converted400.pdf" "$work/poppler.txt")
    poppler+=("${line%% *}")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
ours=$(median "${session[@]}") theirs=$(median "${poppler[@]}")
awk -v o="$ours" -v p="$theirs" -v n="$pages" -v c="$calls" 'BEGIN {
    printf "    nearkit    %d calls, %.2f ms per page\n    pdftotext  %.2f ms per page (whole file)\n", c, o * 1000 / n, p * 1000 / n
    printf "    per-page ratio: nearkit/pdftotext %.2f\n", o / p }'

echo "== 3. Scanned pages read within one 40-second call"
"$tool" make-scanned "$work/scanned.pdf" 120 dense
for threads in 0 default; do
    args=(read "$work/scanned.pdf" --characters 1000000000 --seconds 40)
    [[ $threads == 0 ]] && args+=(--ocr-threads 0)
    line=$(measure "$tool" "${args[@]}")
    read -r pages unread characters seconds < "$work/out"
    label=$([[ $threads == 0 ]] && echo "page by page" || echo "read-ahead  ")
    echo "  $label  $pages pages in $seconds s (peak RSS ${line##* } KB)"
done

echo "== 4. Peak RSS, 100 vs 1,000 scanned pages read in full"
peaks=()
for pages in 100 1000; do
    "$tool" make-scanned "$work/light$pages.pdf" "$pages" light
    line=$(measure "$tool" read "$work/light$pages.pdf")
    peaks+=("${line##* }")
    echo "  $pages pages: $(cut -d' ' -f4 "$work/out") s, peak RSS ${line##* } KB"
done
echo "  difference: $(( (peaks[1] - peaks[0]) / 1024 )) MB"
