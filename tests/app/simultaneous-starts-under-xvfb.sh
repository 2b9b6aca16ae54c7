#!/usr/bin/env bash
# Starts at the same moment (autostart and a click) make one app: on a virtual X server without a
# tray, where every app opens its setup window, four starts at once leave one process with one
# window, and the others end with status 0.
#   simultaneous-starts-under-xvfb.sh <nearkit executable>
set -euo pipefail

source "$(dirname "$0")/xvfb-home.sh"

nearkit=$1
not_first_launch

for _ in 1 2 3 4; do
    "$nearkit" &
    pids+=($!)
done

# Each start either becomes the app or hands over and ends; give them time to settle.
for _ in $(seq 1200); do
    running=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running=$((running + 1)); done
    windows=$(xwininfo -root -tree | grep -c '"Tarsel Nearkit": ("nearkit".* 520x' || true)
    [[ $running == 1 && $windows == 1 ]] && break
    sleep 0.1
done
echo "running: $running, setup windows: $windows"
[[ $running == 1 ]] || { echo "$running apps run at once" >&2; exit 1; }
[[ $windows == 1 ]] || { echo "$windows setup windows" >&2; exit 1; }
for pid in "${pids[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        [[ $status == 0 ]] || { echo "a start that handed over ended with status $status" >&2; exit 1; }
    fi
done
