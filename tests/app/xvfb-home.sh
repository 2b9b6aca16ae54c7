# Sourced by the tests that run the tray app on a virtual X server: starts an X server of the
# calling script's own, and gives it a fresh home ($home) whose XDG folders point inside it, a
# list of the processes it starts ($pids, ended at exit) and not_first_launch, which makes the
# store say the setup window was shown before.
#   source "$(dirname "$0")/xvfb-home.sh"   (at the script's top, after set -euo pipefail)

home=$(mktemp -d)
pids=()
xvfb=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [[ ${#pids[@]} == 0 ]] || wait "${pids[@]}" 2>/dev/null || true
    # The server is waited for too, so that a test starting next never meets it shutting down.
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT

# Xvfb chooses a display whose sockets are all free and writes its number once it accepts
# connections. A choice made from lock files alone, as xvfb-run's, may fall on the display of a
# server still shutting down. Without -noreset the server resets whenever its last client leaves,
# and a client that connects meanwhile fails: with starts that hand over and end at once, or a
# poll with xwininfo, that moment comes often.
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
display=""
for _ in $(seq 2400); do
    # read succeeds only on a whole line: the number is complete.
    read -r display < "$home/display" && break
    display=""
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [[ -z "$display" ]]; then
    echo "the virtual X server did not start:" >&2
    cat "$home/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$display

mkdir -p "$home/.config/nearkit"
mkdir -m 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY

not_first_launch() {
    sqlite3 "$home/.config/nearkit/defaults.sqlite3" \
        "CREATE TABLE defaults(key TEXT PRIMARY KEY, value); INSERT INTO defaults VALUES ('Nearkit.setupShown', 1);"
}
