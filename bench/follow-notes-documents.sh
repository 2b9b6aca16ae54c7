#!/usr/bin/env bash
# Reading documents and text files through the notes, as an AI app does (bench/follow_notes.py):
# the characters the answers return against the text's own (a cp949 Korean text, a long Korean
# .hwp written by nearkit_bench_make_hwp, a 92-page .docx; target at most 1.02), and the time of
# reading the .docx through its notes against docx2txt reading it whole (target at most 1.5), as
# ratios from one run.
#   bench/follow-notes-documents.sh [BUILD_FOLDER]     (default: build, configured with -DNEARKIT_BENCH=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys, zipfile
folder = sys.argv[1]
line = "분기 보고서 {0}: 매출은 전년 대비 12% 늘었고, 서울과 부산에서 고르게 늘었습니다.\n"
text, n = "", 0
while len(text) < 54000:
    text += line.format(n)
    n += 1
open(f"{folder}/korean-cp949.txt", "wb").write(text.encode("cp949"))
body = "".join(f"<w:p><w:r><w:t>Page {p}, paragraph {k}: 이 문단은 시험용 문장입니다. The quarterly figures show steady growth "
               f"across every region, and the board approved the plan for the coming year.</w:t></w:r></w:p>"
               for p in range(1, 93) for k in range(12))
ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
with zipfile.ZipFile(f"{folder}/letter-92-pages.docx", "w", zipfile.ZIP_DEFLATED) as docx:
    docx.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    docx.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                  '<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    docx.writestr("word/document.xml", f'<?xml version="1.0"?><w:document {ns}><w:body>{body}</w:body></w:document>')
PY
"$build/bench/nearkit_bench_make_hwp" "$work/long-korean.hwp" "$work/long-korean.txt" 60000

own() { python3 -c 'import sys; print(len(sys.stdin.buffer.read().decode("utf-8").strip()))'; }
printf '%-28s %6s %6s %10s %10s %7s\n' file calls pages returned own ratio
for file in korean-cp949.txt long-korean.hwp letter-92-pages.docx; do
    case $file in
        *.txt) chars=$(iconv -f CP949 -t UTF-8 "$work/$file" | own) ;;
        *.hwp) chars=$(own < "$work/long-korean.txt") ;;
        *.docx) chars=$(docx2txt "$work/$file" - 2>/dev/null | own) ;;
    esac
    read -r calls pages reading _ returned < <(python3 "$here/follow_notes.py" "$build/nearkit" "$work/$file")
    printf '%-28s %6s %6s %10s %10s %7.3f\n' "$file" "$calls" "$pages" "$returned" "$chars" "$(echo "$returned / $chars" | bc -l)"
    [[ $file == *.docx ]] && notes=$reading
done
start=$(date +%s.%N)
docx2txt "$work/letter-92-pages.docx" - > /dev/null 2>&1
whole=$(echo "$(date +%s.%N) - $start" | bc -l)
printf '92-page .docx through the notes %.3f s, docx2txt whole %.3f s: %.2fx docx2txt\n' "$notes" "$whole" "$(echo "$notes / $whole" | bc -l)"
