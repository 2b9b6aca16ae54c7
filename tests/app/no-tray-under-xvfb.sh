#!/usr/bin/env bash
# A desktop without a system tray: on a virtual X server with no tray host, the setup window is
# the app's only presence, so it opens at every start, also when it was shown once before.
#   no-tray-under-xvfb.sh <nearkit executable>
set -euo pipefail

source "$(dirname "$0")/xvfb-home.sh"

nearkit=$1
# Not the first launch: the setup window was shown before.
not_first_launch

"$nearkit" &
pids+=($!)
for _ in $(seq 1200); do
    if xwininfo -root -tree | grep -q '"Tarsel Nearkit": ("nearkit".* 520x'; then
        echo "the setup window opened without a tray"
        exit 0
    fi
    sleep 0.1
done
echo "no setup window appeared on a desktop without a tray" >&2
xwininfo -root -tree >&2
exit 1
