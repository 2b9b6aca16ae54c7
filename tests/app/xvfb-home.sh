# Sourced by the tests that run the tray app on a virtual X server: reruns the calling script
# under xvfb-run, and gives it a fresh home ($home) whose XDG folders point inside it, a list of
# the processes it starts ($pids, ended at exit) and not_first_launch, which makes the store say
# the setup window was shown before.
#   source "$(dirname "$0")/xvfb-home.sh"   (at the script's top, after set -euo pipefail)

if [[ -z "${NEARKIT_UNDER_XVFB:-}" ]]; then
    export NEARKIT_UNDER_XVFB=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" "$0" "$@"
fi

home=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/run" "$home/.config/nearkit"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

not_first_launch() {
    sqlite3 "$home/.config/nearkit/defaults.sqlite3" \
        "CREATE TABLE defaults(key TEXT PRIMARY KEY, value); INSERT INTO defaults VALUES ('Nearkit.setupShown', 1);"
}
