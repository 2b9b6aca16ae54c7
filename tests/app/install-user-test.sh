#!/usr/bin/env bash
# install-user and uninstall-user in a temporary home: every file lands where the launcher, the
# module loader, man and systemd look, the installed executable runs both modes' start, and nothing is left.
#   install-user-test.sh <source folder> <build folder>
set -euo pipefail
source_dir=$1
build_dir=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CACHE_HOME=
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

"$source_dir/scripts/install-user" --build-dir "$build_dir" --autostart >/dev/null
for file in .local/bin/nearkit .local/lib/nearkit/nearkit-menubar.so .local/lib/nearkit/nearkit-engines.so \
            .local/share/applications/nearkit.desktop \
            .local/share/icons/hicolor/scalable/apps/nearkit.svg .config/autostart/nearkit.desktop \
            .local/share/man/man1/nearkit.1.gz .config/systemd/user/nearkit-indexer.service; do
    [[ -f $home/$file ]] || { echo "missing: $file" >&2; exit 1; }
done
grep -qx "Exec=$home/.local/bin/nearkit" "$home/.local/share/applications/nearkit.desktop" \
    || { echo "the launcher does not start the installed executable" >&2; exit 1; }
grep -qx "ExecStart=$home/.local/bin/nearkit index --watch" "$home/.config/systemd/user/nearkit-indexer.service" \
    || { echo "the indexer's unit does not start the installed executable" >&2; exit 1; }

# The installed app finds its module under ../lib/nearkit: without a display it gets as far as
# saying so, instead of reporting a missing module.
error=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$home/.local/bin/nearkit" 2>&1 >/dev/null || true)
[[ $error == *"no display was found"* ]] || { echo "unexpected: $error" >&2; exit 1; }
answer=$(printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"ping"}' | "$home/.local/bin/nearkit" --mcp)
[[ $answer == '{"id":1,"jsonrpc":"2.0","result":{}}' ]] || { echo "server answered: $answer" >&2; exit 1; }
# A tool call loads the engine module from ../lib/nearkit too, and reaches the extractor.
answer=$(printf '%s\n' '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"local_pdf_info","arguments":{"path":"/nonexistent/a.pdf"}}}' \
    | "$home/.local/bin/nearkit" --mcp)
[[ $answer == *'File not found: /nonexistent/a.pdf'* ]] || { echo "server answered: $answer" >&2; exit 1; }

"$source_dir/scripts/uninstall-user" --purge >/dev/null
left=$(find "$home" -type f)
[[ -z $left ]] || { echo "left behind: $left" >&2; exit 1; }
