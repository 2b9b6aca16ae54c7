#!/usr/bin/env bash
# Starts the tray app on a virtual X server with the trayer panel as tray host, in a fresh
# home (first launch), and checks the setup window it opens: 520 pixels wide, not resizable,
# and the tray icon present. Keeps a screenshot as <artifacts>/setup-window.png, or, in another
# language, <artifacts>/setup-window-<language>.png.
#   setup-window-under-xvfb.sh <nearkit executable> <artifacts folder> [<LANG value>]
set -euo pipefail

source "$(dirname "$0")/xvfb-home.sh"

nearkit=$1
artifacts=$2
language=${3:-}
mkdir -p "$artifacts"
suffix=""
if [[ -n "$language" ]]; then
    suffix="-${language%%_*}"
    # Only LANG decides: nothing of the machine's own settings may win over it.
    unset LC_ALL LC_MESSAGES LANGUAGE
    export LANG=$language
fi
# Two of the design's AI apps and two of the Linux ones installed, none added: the window lists
# the three design apps and the two others.
mkdir -p "$home/.cursor" "$home/Applications/Claude.app" "$home/.config/Code/User" "$home/.gemini"

trayer --edge top --align right --widthtype request --height 24 --transparent false --tint 0xdddddd &
pids+=($!)
for _ in $(seq 1200); do
    xwininfo -root -tree | grep -q '"panel"' && break
    sleep 0.1
done

"$nearkit" &
pids+=($!)

window=""
for _ in $(seq 1200); do
    window=$(xwininfo -root -tree | awk '/"Tarsel Nearkit": \("nearkit"/ && / 520x/ { print $1; exit }')
    [[ -n "$window" ]] && break
    sleep 0.1
done
if [[ -z "$window" ]]; then
    echo "no setup window 520 pixels wide appeared" >&2
    xwininfo -root -tree >&2
    exit 1
fi
sleep 1   # let it paint
import -window root "$artifacts/setup-window$suffix.png"
import -window "$window" "$artifacts/setup-window$suffix-only.png"
echo "screenshot: $artifacts/setup-window$suffix.png"

width=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
echo "setup window: ${width}x${height}"
[[ "$width" == 520 ]] || { echo "width is $width, not 520" >&2; exit 1; }

# Not resizable: the window manager is told that its smallest and largest sizes are the same.
# The window sets them one after the other when its content grows (the usage log arrives after
# it is shown), so a busy machine may be read between the two.
for _ in $(seq 1200); do
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    min=$(echo "$hints" | awk -F': ' '/minimum size/ { print $2 }')
    max=$(echo "$hints" | awk -F': ' '/maximum size/ { print $2 }')
    [[ -n "$min" && "$min" == "$max" ]] && break
    sleep 0.1
done
echo "$hints"
[[ -n "$min" && "$min" == "$max" ]] || { echo "the window can be resized (minimum $min, maximum $max)" >&2; exit 1; }

# The tray icon is docked in the panel (the panel may take a moment on a busy machine).
for _ in $(seq 1200); do
    xwininfo -root -tree | grep -q '22x22' && break
    sleep 0.1
done
xwininfo -root -tree | grep -q '22x22' || { echo "no tray icon in the panel" >&2; xwininfo -root -tree >&2; exit 1; }

# A second start reaches the running app (which raises its window) and ends at once with 0.
"$nearkit"
xwininfo -id "$window" | grep -q 'IsViewable' || { echo "the setup window is gone after a second start" >&2; exit 1; }
