#!/usr/bin/env bash
# Makes the legacy Office fixtures of tests/data/documents with LibreOffice (Debian packages
# libreoffice-calc-nogui, libreoffice-impress-nogui, python3-uno): an Excel 97–2003 workbook, the
# same workbook encrypted with the password "secret", and a PowerPoint 97–2003 presentation.
#   tests/data/documents/sources/make-legacy-office.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Without a thumbnail: LibreOffice puts a 440 KB bitmap of the first slide into a .ppt's summary information.
mkdir -p "$work/profile/user"
cat > "$work/profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="GenerateThumbnail" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
XCU

convert() {   # filter source
    soffice --headless -env:UserInstallation="file://$work/profile" --convert-to "$1" --outdir "$work" "$2" >/dev/null
}
convert 'xls:MS Excel 97' "$here/legacy-office.fods"
convert 'ppt:MS PowerPoint 97' "$here/legacy-office.fodp"
cp "$work/legacy-office.xls" "$work/legacy-office.ppt" "$out/"
/usr/bin/python3 "$here/save-with-password.py" "$here/legacy-office.fods" "$out/legacy-office-locked.xls" secret
