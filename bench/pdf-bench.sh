#!/usr/bin/env bash
# PDF reading benchmarks, each a ratio within one run on this machine:
#   1. text layer of a generated 500-page PDF: our extractor vs pdftotext and mutool draw -F txt
#      (wall time and peak RSS);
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
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out"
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
"$tool" make-text "$work/text500.pdf" 500
ours=$(best_of_three "$tool" read "$work/text500.pdf" --ocr-threads 0)
poppler=$(best_of_three pdftotext "$work/text500.pdf" "$work/poppler.txt")
mutool=$(best_of_three mutool draw -q -F txt -o "$work/mutool.txt" "$work/text500.pdf")
printf '  nearkit    %s\n  pdftotext  %s\n  mutool     %s\n' "$ours" "$poppler" "$mutool"
awk -v o="${ours%% *}" -v p="${poppler%% *}" -v m="${mutool%% *}" \
    'BEGIN { printf "  time ratio: nearkit/pdftotext %.2f, nearkit/mutool %.2f\n", o / p, o / m }'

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
