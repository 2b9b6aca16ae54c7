#!/usr/bin/env bash
# A desktop without a system tray: on a virtual X server with no tray host, the setup window is
# the app's only presence, so it opens at every start, also when it was shown once before.
#   no-tray-under-xvfb.sh <nearkit executable>
set -euo pipefail

if [[ -z "${NEARKIT_UNDER_XVFB:-}" ]]; then
    export NEARKIT_UNDER_XVFB=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" "$0" "$@"
fi

nearkit=$1
home=$(mktemp -d)
pid=""
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/run" "$home/.config/nearkit"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Not the first launch: the setup window was shown before.
sqlite3 "$home/.config/nearkit/defaults.sqlite3" \
    "CREATE TABLE defaults(key TEXT PRIMARY KEY, value); INSERT INTO defaults VALUES ('Nearkit.setupShown', 1);"

"$nearkit" &
pid=$!
for _ in $(seq 100); do
    if xwininfo -root -tree | grep -q '"Tarsel Nearkit": ("nearkit".* 520x'; then
        echo "the setup window opened without a tray"
        exit 0
    fi
    sleep 0.1
done
echo "no setup window appeared on a desktop without a tray" >&2
xwininfo -root -tree >&2
exit 1
