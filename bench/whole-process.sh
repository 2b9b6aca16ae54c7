# Shared by the whole-process benchmarks; sourced once `work` names their scratch folder.
# Needs /usr/bin/time.

# Best of three runs of a command: "seconds peak-kilobytes".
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

# One line of figures: Nearkit's, and a reference tool's beside them with the ratios
# (reference / nearkit: above 1 means Nearkit is faster or smaller).
#   row LABEL "SECONDS KB" [TOOL "SECONDS KB"]
row() {
    awk -v label="$1" -v ours="$2" -v tool="${3:-}" -v theirs="${4:-}" 'BEGIN {
        split(ours, o, " ");
        if (tool == "") { printf "%-40s nearkit %6.2f s %7.1f MB\n", label, o[1], o[2] / 1024; exit }
        split(theirs, t, " ");
        printf "%-40s nearkit %6.2f s %7.1f MB | %-9s %6.2f s %7.1f MB | time %.2fx, memory %.2fx\n",
            label, o[1], o[2] / 1024, tool, t[1], t[2] / 1024, (o[1] > 0 ? t[1] / o[1] : 0), (o[2] > 0 ? t[2] / o[2] : 0)
    }'
}

# One row for a file: Nearkit's extractor (`extract`, given the flags in `extract_flags` if set)
# beside a tool run on the same file; a tool that is not installed is named as such.
#   compare LABEL FILE TOOL [ARGUMENT...]
compare() {
    local label=$1 file=$2
    shift 2
    if ! command -v "$1" > /dev/null; then
        printf '%-40s %s not installed\n' "$label" "$1"
        return
    fi
    row "$label" "$(measure "$extract" ${extract_flags[@]+"${extract_flags[@]}"} "$file")" "$1" "$(measure "$@")"
}
