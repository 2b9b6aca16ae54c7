#!/usr/bin/env bash
# A 6-page Korean/English scan read whole, first time, in a fresh process: Nearkit (its OCR pool,
# as many engines as the machine allows, OMP_THREAD_LIMIT=1 as the server runs) against pdftoppm
# rendering the pages and tesseract's command line recognising them one by one, with the same
# languages, page segmentation mode (4) and resolution (144 dpi). The command line runs as it comes
# (OpenMP on every core, at most $limit seconds a run: on a busy machine its threads wait for each
# other) and with OMP_THREAD_LIMIT=1; the target is judged against the faster of the two. Runs
# alternate; medians of the runs, as ratios from this one run. Peak memory is Nearkit's peak RSS
# against 100 MB plus 65 MB per recognition engine it made.
# Target: at least 4.5x faster than pdftoppm + tesseract on an 8-core machine.
#
#   bench/scan-vs-pdftoppm.sh [build folder, default build] [runs, default 3]
#   (needs mupdf-tools, poppler-utils, tesseract-ocr with kor and eng)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
limit=120
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extract="$build/bench/nearkit_bench_extract_file"

# The pages: six renderings of the full-page Korean/English OCR fixture at 144 dpi (A4, dense,
# some 3 seconds each for one engine), put together as an image-only PDF. Pages of equal weight
# measure the engines at once; a scan of one long page and short ones is as slow as its long page.
mutool convert -o "$work/page.pdf" tests/data/extract/ocr-full-page.html 2> /dev/null
mutool draw -q -r 144 -o "$work/page.png" "$work/page.pdf" 1 2> /dev/null
mutool convert -o "$work/scan.pdf" "$work"/page.png "$work"/page.png "$work"/page.png "$work"/page.png "$work"/page.png "$work"/page.png 2> /dev/null

peer() {
    pdftoppm -r 144 -gray "$work/scan.pdf" "$work/ppm"
    for page in "$work"/ppm-*.pgm; do
        tesseract "$page" - -l kor+eng --psm 4 --dpi 144 2> /dev/null
    done
}
export -f peer
export work

# timed COMMAND…: "wall-seconds cpu-seconds peak-MB" of one run, "nan nan nan" when it was stopped
# at the limit. CPU seconds (user and system, children included) show the work done whatever the
# machine's load: on a machine whose cores are busy, the speed-up cannot exceed the cores it gets.
timed() {
    if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time" timeout "$limit" "$@" > "$work/out" 2> "$work/err"; then
        echo nan nan nan
        return
    fi
    tail -1 "$work/time" | awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 / 1024 }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours=() oursCpu=() peaks=() cli=() cliCpu=() cliOne=() cliOneCpu=()
for ((run = 0; run < runs; run++)); do
    read -r wall cpu peak < <(timed env OMP_THREAD_LIMIT=1 "$extract" "$work/scan.pdf")
    ours+=("$wall") oursCpu+=("$cpu") peaks+=("$peak")
    cp "$work/out" "$work/ours.txt"
    cp "$work/err" "$work/summary"   # names the engines made
    read -r wall cpu _ < <(timed bash -c peer)
    cli+=("$wall") cliCpu+=("$cpu")
    read -r wall cpu _ < <(timed env OMP_THREAD_LIMIT=1 bash -c peer)
    cliOne+=("$wall") cliOneCpu+=("$cpu")
done
engines=$(grep -o '[0-9]* recognition engines' "$work/summary" | cut -d' ' -f1)
o=$(median "${ours[@]}") c=$(median "${cli[@]}") c1=$(median "${cliOne[@]}") peak=$(median "${peaks[@]}")
best=$(printf '%s\n' "$c" "$c1" | grep -v nan | sort -g | head -1)

echo "== 6-page Korean/English scan, fresh process (medians of $runs runs on $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '  %-44s %8s %12s\n' "" seconds "CPU seconds"
printf '  %-44s %8.2f %12s   (%s characters recognised)\n' "Nearkit, $engines engines" "$o" "$(median "${oursCpu[@]}")" "$(wc -m < "$work/ours.txt")"
printf '  %-44s %8s %12s\n' "pdftoppm + tesseract CLI" "$c" "$(median "${cliCpu[@]}")"
printf '  %-44s %8s %12s\n' "pdftoppm + tesseract CLI, OMP_THREAD_LIMIT=1" "$c1" "$(median "${cliOneCpu[@]}")"
awk -v o="$o" -v b="$best" 'BEGIN { printf "  speed-up %.2fx against the faster command line (target >= 4.5 on 8 cores)\n", b / o }'
printf '  peak RSS %d MB; bound 100 + 65 x %d engines = %d MB\n' "$peak" "$engines" "$((100 + 65 * engines))"
