#!/usr/bin/env bash
# Makes the legacy Office fixtures of tests/data/documents with LibreOffice (Debian packages
# libreoffice-calc-nogui, libreoffice-impress-nogui, python3-uno): an Excel 97–2003 workbook, the
# same workbook encrypted with the password "secret", and a PowerPoint 97–2003 presentation (whose
# 450 KB are mostly a bitmap of the first slide in its summary information, which Git stores
# compressed to some 15 KB).
#   tests/data/documents/sources/make-legacy-office.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert() {   # filter source
    soffice --headless -env:UserInstallation="file://$work/profile" --convert-to "$1" --outdir "$work" "$2" >/dev/null
}
convert 'xls:MS Excel 97' "$here/legacy-office.fods"
convert 'ppt:MS PowerPoint 97' "$here/legacy-office.fodp"
cp "$work/legacy-office.xls" "$work/legacy-office.ppt" "$out/"
/usr/bin/python3 "$here/save-with-password.py" "$here/legacy-office.fods" "$out/legacy-office-locked.xls" secret
