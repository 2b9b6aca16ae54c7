#!/usr/bin/env bash
# Whole-process time and peak memory of reading a 200-page .hwpx, an .xlsx of 100,000 cells (also
# with 17,000 merged ranges, which are read before the rows) and a
# 200-page e-book: Nearkit's extractor answering a call (40,000 characters) and reading the whole
# document (as the search's indexer does), side by side with ssconvert (xlsx → csv) and pandoc
# (epub → plain text), as ratios from one run.
#   bench/formats-bench.sh [BUILD_FOLDER]     (default: build)
# Needs python3 and /usr/bin/time; ssconvert and pandoc are compared when installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
extract="$build/bench/nearkit_bench_extract_file"
[[ -x "$extract" ]] || { echo "build $extract first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_formats.py" "$work"

source "$here/whole-process.sh"

# One document: the call's answer alone, then the whole text against the reference tool.
compare() {
    local label=$1 file=$2
    shift 2
    row "$label, answer" "$(measure "$extract" "$file")"
    if [[ $# -eq 0 ]]; then
        row "$label, whole" "$(measure "$extract" --whole "$file")"
    elif ! command -v "$1" > /dev/null; then
        row "$label, whole" "$(measure "$extract" --whole "$file")"
        printf '%-40s %s not installed\n' "" "$1"
    else
        row "$label, whole" "$(measure "$extract" --whole "$file")" "$1" "$(measure "$@")"
    fi
}

printf 'ratios are reference / nearkit: above 1 means nearkit is faster or smaller\n'
compare "200-page .hwpx" "$work/report-200-pages.hwpx"
compare ".xlsx of 100,000 cells" "$work/cells-100000.xlsx" ssconvert "$work/cells-100000.xlsx" "$work/cells.csv"
compare ".xlsx, 17,000 merged ranges" "$work/cells-100000-merged.xlsx" ssconvert "$work/cells-100000-merged.xlsx" "$work/cells.csv"
compare "200-page .epub" "$work/report-200-pages.epub" pandoc -t plain "$work/report-200-pages.epub"
