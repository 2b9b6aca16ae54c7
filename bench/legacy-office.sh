#!/usr/bin/env bash
# Whole-process time and peak memory of reading legacy Office files (.xls, .ppt), Nearkit's
# extractor side by side with catdoc's xls2csv and catppt, as ratios from one run. The files are
# written by LibreOffice from generated flat OpenDocument files.
#   bench/legacy-office.sh [BUILD_FOLDER]     (default: build)
# Needs python3, /usr/bin/time and soffice (libreoffice-calc-nogui, libreoffice-impress-nogui);
# xls2csv and catppt (catdoc) are compared when installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
extract="$build/bench/nearkit_bench_extract_file"
[[ -x "$extract" ]] || { echo "build $extract first" >&2; exit 1; }
command -v soffice > /dev/null || { echo "soffice is not installed: it writes the files compared here" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
from xml.sax.saxutils import escape
work = sys.argv[1]
words = ["quarterly", "매출", "ledger", "Seoul", "회의록", "budget", "forecast", "지역"]

def cell(value):
    if isinstance(value, str):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(value)
    return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (value, value)

with open(work + "/sheets.fods", "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
              'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
              'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>')
    for sheet in range(3):
        out.write('<table:table table:name="Sheet%d">' % (sheet + 1))
        for row in range(20000):
            values = [words[(row + c) % len(words)] + " " + str(row) if c % 2 == 0 else row * 1.25 + c for c in range(8)]
            out.write("<table:table-row>" + "".join(cell(v) for v in values) + "</table:table-row>")
        out.write("</table:table>")
    out.write("</office:spreadsheet></office:body></office:document>")

with open(work + "/slides.fodp", "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
              'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
              'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
              'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" '
              'office:mimetype="application/vnd.oasis.opendocument.presentation"><office:master-styles><style:master-page style:name="Default"/>'
              '</office:master-styles><office:body><office:presentation>')
    for number in range(300):
        body = "".join("<text:p>%s point %d of slide %d</text:p>" % (words[(number + i) % len(words)], i, number) for i in range(8))
        out.write('<draw:page draw:name="p%d" draw:master-page-name="Default">'
                  '<draw:frame presentation:class="title" svg:x="2cm" svg:y="1cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Slide title %d %s</text:p></draw:text-box></draw:frame>'
                  '<draw:frame presentation:class="outline" svg:x="2cm" svg:y="5cm" svg:width="20cm" svg:height="10cm"><draw:text-box>%s</draw:text-box></draw:frame>'
                  '<presentation:notes><draw:frame presentation:class="notes" svg:x="2cm" svg:y="13cm" svg:width="17cm" svg:height="10cm"><draw:text-box><text:p>Notes for slide %d: %s</text:p></draw:text-box></draw:frame></presentation:notes>'
                  '</draw:page>' % (number, number, words[number % len(words)], body, number, words[(number + 3) % len(words)]))
    out.write("</office:presentation></office:body></office:document>")
PY
soffice --headless -env:UserInstallation="file://$work/profile" --convert-to 'xls:MS Excel 97' --outdir "$work" "$work/sheets.fods" > /dev/null 2>&1
soffice --headless -env:UserInstallation="file://$work/profile" --convert-to 'ppt:MS PowerPoint 97' --outdir "$work" "$work/slides.fodp" > /dev/null 2>&1

source "$here/whole-process.sh"

# The whole text, as the peers print it all.
extract_flags=(--whole)

printf 'ratios are reference / nearkit: above 1 means nearkit is faster or smaller\n'
printf '%-40s %s KB\n' ".xls size" "$(( $(stat -c %s "$work/sheets.xls") / 1024 ))" ".ppt size" "$(( $(stat -c %s "$work/slides.ppt") / 1024 ))"
compare ".xls, 3 sheets of 20,000 rows × 8" "$work/sheets.xls" xls2csv -d utf-8 "$work/sheets.xls"
compare ".ppt, 300 slides with notes" "$work/slides.ppt" catppt -d utf-8 "$work/slides.ppt"
