#!/usr/bin/env bash
# Row fidelity of the PDF text layer on the generated layouts of the tests (a balance sheet with
# Korean labels, an invoice, a timetable, a two-column article, a table of contents): the share of
# table rows whose cells come out on one line in order, and the estimated tokens of each page (the
# server's own estimate), Nearkit beside pdftotext -layout and plain pdftotext, with the ratios.
#
#   bench/row-fidelity.sh [build-folder]        (default: build; needs poppler-utils)
set -euo pipefail

build=${1:-build}
tables="$build/bench/nearkit_bench_tables"
extract="$build/bench/nearkit_bench_extract_file"
tokens="$build/bench/token-estimate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tables" make "$work"
declare -A kept total spent
readers=(nearkit layout plain)
for reader in "${readers[@]}"; do kept[$reader]=0; total[$reader]=0; spent[$reader]=0; done

printf '%-12s %-22s %-22s %-22s\n' "" "nearkit rows/tokens" "pdftotext -layout" "pdftotext"
pages=0
for pdf in "$work"/*.pdf; do
    name=$(basename "$pdf" .pdf)
    "$extract" "$pdf" > "$work/$name.nearkit" 2> /dev/null
    pdftotext -layout "$pdf" "$work/$name.layout"
    pdftotext "$pdf" "$work/$name.plain"
    line=$(printf '%-12s' "$name")
    for reader in "${readers[@]}"; do
        read -r rowsKept rowsTotal < <("$tables" score "$work/$name.rows" "$work/$name.$reader")
        read -r pageTokens _ < <("$tokens" < "$work/$name.$reader")
        kept[$reader]=$(( kept[$reader] + rowsKept ))
        total[$reader]=$(( total[$reader] + rowsTotal ))
        spent[$reader]=$(( spent[$reader] + pageTokens ))
        line+=$(printf ' %-22s' "$rowsKept/$rowsTotal, $pageTokens")
    done
    echo "$line"
    pages=$(( pages + 1 ))
done

for reader in "${readers[@]}"; do
    awk -v r="$reader" -v k="${kept[$reader]}" -v t="${total[$reader]}" -v s="${spent[$reader]}" -v p="$pages" \
        'BEGIN { printf "%-8s row fidelity %.3f (%d of %d rows), %.1f tokens per page\n", r, k / t, k, t, s / p }'
done
awk -v kn="${kept[nearkit]}" -v kl="${kept[layout]}" -v kp="${kept[plain]}" \
    -v sn="${spent[nearkit]}" -v sl="${spent[layout]}" -v sp="${spent[plain]}" 'BEGIN {
    printf "ratios: row fidelity nearkit/layout %.2f, nearkit/plain %s; tokens per page nearkit/plain %.2f, nearkit/layout %.2f\n",
        kn / kl, (kp ? sprintf("%.2f", kn / kp) : "n/a (plain keeps no row)"), sn / sp, sn / sl
}'
