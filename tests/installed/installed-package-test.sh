#!/usr/bin/env bash
# Nearkit as its Debian packages install it, tried end to end: the installed server reads a text
# PDF and a Korean image through --mcp, the command line registers the installed path, builds the
# index and shows it, and the indexer's user unit is in place. Run by .ci/run after it installs
# the packages; it needs root for nothing and changes nothing outside a temporary home.
#   tests/installed/installed-package-test.sh [NEARKIT]     (default /usr/bin/nearkit)
set -euo pipefail

nearkit=${1:-/usr/bin/nearkit}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR
mkdir -p "$HOME" "$work/docs"

failed() { echo "installed package: $*" >&2; exit 1; }

# A one-page PDF with a text layer, its cross-reference table counted out here.
pdf=$work/docs/letter.pdf
{
    objects=(
        "<< /Type /Catalog /Pages 2 0 R >>"
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"
        "<< /Length 58 >>
stream
BT /F1 24 Tf 72 700 Td (Installed Nearkit reads PDFs) Tj ET
endstream"
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    )
    body="%PDF-1.4"$'\n'
    offsets=()
    for i in "${!objects[@]}"; do
        offsets+=("${#body}")
        body+="$((i + 1)) 0 obj"$'\n'"${objects[$i]}"$'\n'"endobj"$'\n'
    done
    xref=${#body}
    body+="xref"$'\n'"0 $(( ${#objects[@]} + 1 ))"$'\n'"0000000000 65535 f "$'\n'
    for offset in "${offsets[@]}"; do
        body+=$(printf '%010d 00000 n ' "$offset")$'\n'
    done
    body+="trailer"$'\n'"<< /Size $(( ${#objects[@]} + 1 )) /Root 1 0 R >>"$'\n'"startxref"$'\n'"$xref"$'\n'"%%EOF"$'\n'
    printf '%s' "$body"
} > "$pdf"
image=$work/docs/korean.png
cp "$source_dir/tests/data/extract/text-line.png" "$image"   # "FIRST PAGE 첫째"

# The server, answered line by line as an AI app would read it.
coproc SERVER { "$nearkit" --mcp; }
ask() { printf '%s\n' "$1" >&"${SERVER[1]}"; }
answer() {
    local line
    IFS= read -r -t 120 line <&"${SERVER[0]}" || failed "no answer to $1"
    printf '%s' "$line"
}
ask '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"installed-test","version":"1"}}}'
initialized=$(answer initialize)
ask '{"jsonrpc":"2.0","method":"notifications/initialized"}'
ask '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"'"$pdf"'"}}}'
pdf_answer=$(answer "the PDF")
ask '{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"'"$image"'"}}}'
image_answer=$(answer "the image")
exec {SERVER[1]}>&-
wait "$SERVER_PID" || failed "the server did not end with status 0 when its input ended"

version=$(dpkg-query -W -f='${Version}' nearkit 2>/dev/null || true)
[[ $initialized == *'"serverInfo"'*'"version":"'"$version"'"'* ]] || failed "serverInfo is not version $version: $initialized"
[[ $pdf_answer == *"Installed Nearkit reads PDFs"* && $pdf_answer != *'"isError":true'* ]] || failed "PDF: $pdf_answer"
[[ $image_answer == *"첫째"* && $image_answer != *'"isError":true'* ]] || failed "Korean image: $image_answer"
[[ $("$nearkit" --version) == "nearkit $version" ]] || failed "--version does not say $version"

# The command line registers the installed path.
mkdir -p "$HOME/.cursor"
"$nearkit" setup cursor | grep -qx "Added to Cursor. Reopen Cursor to load it." || failed "setup cursor"
grep -q "\"command\" : \"$nearkit\"" "$HOME/.cursor/mcp.json" || failed "mcp.json does not start $nearkit: $(cat "$HOME/.cursor/mcp.json")"
# VS Code's mcp.json is JSON with comments: Nearkit's entry goes in, every comment stays.
mkdir -p "$XDG_CONFIG_HOME/Code/User"
printf '%s\n' '{' '  // my servers' '  "servers": {' '    "docs": { "type": "stdio", "command": "npx" }, // keep' '  },' '}' \
    > "$XDG_CONFIG_HOME/Code/User/mcp.json"
"$nearkit" setup vscode | grep -qx "Added to VS Code. Reload the VS Code window to load it." || failed "setup vscode"
vscode=$(cat "$XDG_CONFIG_HOME/Code/User/mcp.json")
[[ $vscode == *"// my servers"*"// keep"*'"command": "'"$nearkit"'"'* ]] || failed "VS Code's mcp.json: $vscode"
"$nearkit" index "$work/docs" | grep -q "^The index of $work/docs is complete: " || failed "nearkit index did not complete"
"$nearkit" status | grep -q "^  2 files and 0 folders, " || failed "nearkit status: $("$nearkit" status)"

unit=/usr/lib/systemd/user/nearkit-indexer.service
grep -qx "ExecStart=$nearkit index --watch" "$unit" || failed "$unit does not run $nearkit index --watch"
manual=$(zcat /usr/share/man/man1/nearkit.1.gz) || failed "no manual page"
[[ $manual == *'nearkit \- local files as plain text'* ]] || failed "the manual page does not name nearkit"
echo "installed package: the server, the command line, the manual page and the indexer's unit work"
