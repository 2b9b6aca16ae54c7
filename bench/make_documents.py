#!/usr/bin/env python3
"""Writes the inputs of documents-and-encodings.sh into FOLDER: 100 MB text files in code page
949, UTF-8, UTF-16 and windows-1252, and a 300-page letter as .docx and .odt with the markup a
word processor writes (paragraph and run properties, a table every few pages)."""
import sys
import zipfile

folder = sys.argv[1]
PAGES = 300
PARAGRAPHS_PER_PAGE = 12

def write_lines(name, line, encoding, mark=b""):
    with open(f"{folder}/{name}", "wb") as out:
        out.write(mark)
        written, n = len(mark), 0
        while written < 100 * 1024 * 1024:
            chunk = "".join(line.format(n + k) for k in range(1000)).encode(encoding)
            out.write(chunk)
            written += len(chunk)
            n += 1000

korean = "분기 보고서 {0}: 매출은 전년 대비 12% 늘었고, Revenue grew in Seoul and Busan.\r\n"
write_lines("korean-100mb.txt", korean, "cp949")
write_lines("korean-100mb-utf8.txt", korean, "utf-8")
write_lines("korean-100mb-utf16.txt", korean, "utf-16-le", b"\xff\xfe")
western = "Quarterly report {0}: revenue grew 12% \u2014 \u201csteady\u201d in Z\u00fcrich and M\u00e1laga, \u20ac5 a share.\r\n"
write_lines("western-100mb.txt", western, "cp1252")

def sentence(page, k):
    return (f"Page {page}, paragraph {k}: 이 문단은 시험용 문장입니다. The quarterly figures show steady "
            f"growth across every region, and the team expects the same next year.")

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
run_properties = '<w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="Noto Serif CJK KR"/><w:sz w:val="24"/><w:lang w:val="en-US" w:eastAsia="ko-KR"/></w:rPr>'
paragraph_properties = '<w:pPr><w:pStyle w:val="BodyText"/><w:spacing w:before="0" w:after="140" w:line="276"/><w:jc w:val="both"/></w:pPr>'
body = []
for page in range(1, PAGES + 1):
    for k in range(PARAGRAPHS_PER_PAGE):
        body.append(f'<w:p>{paragraph_properties}<w:r>{run_properties}<w:t xml:space="preserve">{sentence(page, k)}</w:t></w:r></w:p>')
    if page % 5 == 0:
        rows = "".join(
            f'<w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr><w:p><w:r>{run_properties}<w:t>Region {r}</w:t></w:r></w:p></w:tc>'
            f'<w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr><w:p><w:r>{run_properties}<w:t>{r * 12.5}</w:t></w:r></w:p></w:tc></w:tr>'
            for r in range(6))
        body.append(f'<w:tbl><w:tblPr><w:tblW w:w="8000" w:type="dxa"/></w:tblPr>{rows}</w:tbl>')
    body.append('<w:p><w:r><w:br w:type="page"/></w:r></w:p>')
document = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>{"".join(body)}<w:sectPr/></w:body></w:document>'
with zipfile.ZipFile(f"{folder}/letter-300-pages.docx", "w", zipfile.ZIP_DEFLATED) as docx:
    docx.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    docx.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    docx.writestr("word/document.xml", document)

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"')
body = []
for page in range(1, PAGES + 1):
    for k in range(PARAGRAPHS_PER_PAGE):
        body.append(f'<text:p text:style-name="P{k % 4}"><text:span text:style-name="T1">{sentence(page, k)}</text:span></text:p>')
    if page % 5 == 0:
        rows = "".join(
            f'<table:table-row><table:table-cell table:style-name="A1" office:value-type="string"><text:p>Region {r}</text:p></table:table-cell>'
            f'<table:table-cell table:style-name="A1" office:value-type="string"><text:p>{r * 12.5}</text:p></table:table-cell></table:table-row>'
            for r in range(6))
        body.append(f'<table:table table:name="T{page}"><table:table-column table:number-columns-repeated="2"/>{rows}</table:table>')
content = f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {NS} office:version="1.3"><office:body><office:text>{"".join(body)}</office:text></office:body></office:document-content>'
with zipfile.ZipFile(f"{folder}/letter-300-pages.odt", "w", zipfile.ZIP_DEFLATED) as odt:
    odt.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)
    odt.writestr("content.xml", content)
    odt.writestr("META-INF/manifest.xml", f'<?xml version="1.0" encoding="UTF-8"?><manifest:manifest {NS} manifest:version="1.3"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
