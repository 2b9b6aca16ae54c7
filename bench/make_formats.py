#!/usr/bin/env python3
"""Writes the inputs of formats-bench.sh into FOLDER: a 200-page .hwpx report (paragraphs with the
run and line-segment markup the word processor writes, a table every few pages), an .xlsx of
100,000 cells (shared strings, numbers and dates, with the styles part), the same sheet with
17,000 merged ranges (a label over every five rows, cells merged side by side), and an e-book of
the same report as .epub."""
import sys
import zipfile

folder = sys.argv[1]
PAGES = 200
PARAGRAPHS_PER_PAGE = 12
ROWS, COLUMNS = 10_000, 10


def sentence(page, k):
    return (f"Page {page}, paragraph {k}: 이 문단은 시험용 문장입니다. The quarterly figures show steady "
            f"growth across every region, and the team expects the same next year.")


def write(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            kind = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            archive.writestr(zipfile.ZipInfo(name), data, compress_type=kind)


# --- hwpx ---
HP = 'xmlns:hp="http://www.hancom.co.kr/hwpml/2011/paragraph" xmlns:hs="http://www.hancom.co.kr/hwpml/2011/section"'
def hwpx_paragraph(text, pid):
    return (f'<hp:p id="{pid}" paraPrIDRef="0" styleIDRef="0" pageBreak="0" columnBreak="0" merged="0">'
            f'<hp:run charPrIDRef="0"><hp:t>{text}</hp:t></hp:run>'
            '<hp:linesegarray><hp:lineseg textpos="0" vertpos="0" vertsize="1000" textheight="1000" baseline="850" '
            'spacing="600" horzpos="0" horzsize="42520" flags="393216"/></hp:linesegarray></hp:p>')

def hwpx_table(page):
    rows = "".join(
        "<hp:tr>" + "".join(
            f'<hp:tc><hp:subList>{hwpx_paragraph(f"r{r}c{c} {page}", 0)}</hp:subList>'
            f'<hp:cellAddr colAddr="{c}" rowAddr="{r}"/><hp:cellSpan colSpan="1" rowSpan="1"/></hp:tc>'
            for c in range(4)) + "</hp:tr>"
        for r in range(5))
    return f'<hp:p id="0"><hp:run charPrIDRef="0"><hp:tbl rowCnt="5" colCnt="4">{rows}</hp:tbl></hp:run></hp:p>'

body = []
for page in range(1, PAGES + 1):
    for k in range(PARAGRAPHS_PER_PAGE):
        body.append(hwpx_paragraph(sentence(page, k), page * 100 + k))
    if page % 5 == 0:
        body.append(hwpx_table(page))
section = f'<?xml version="1.0" encoding="UTF-8"?><hs:sec {HP}>' + "".join(body) + "</hs:sec>"
write(f"{folder}/report-200-pages.hwpx", [
    ("mimetype", "application/hwp+zip"),
    ("Contents/content.hpf", '<?xml version="1.0"?><opf:package xmlns:opf="http://www.idpf.org/2007/opf/"><opf:manifest>'
        '<opf:item id="header" href="Contents/header.xml" media-type="application/xml"/>'
        '<opf:item id="section0" href="Contents/section0.xml" media-type="application/xml"/></opf:manifest>'
        '<opf:spine><opf:itemref idref="header"/><opf:itemref idref="section0"/></opf:spine></opf:package>'),
    ("Contents/header.xml", '<?xml version="1.0"?><hh:head xmlns:hh="http://www.hancom.co.kr/hwpml/2011/head"/>'),
    ("Contents/section0.xml", section),
])

# --- xlsx ---
strings = [f"항목 {n} item" for n in range(2000)]
rows = []
for r in range(1, ROWS + 1):
    cells = []
    for c in range(COLUMNS):
        ref = chr(ord("A") + c) + str(r)
        if c % 3 == 0:
            cells.append(f'<c r="{ref}" t="s"><v>{(r * COLUMNS + c) % len(strings)}</v></c>')
        elif c % 3 == 1:
            cells.append(f'<c r="{ref}"><v>{r * 1.25 + c}</v></c>')
        else:
            cells.append(f'<c r="{ref}" s="1"><v>{45000 + r % 700}</v></c>')
    rows.append(f'<row r="{r}">' + "".join(cells) + "</row>")
SS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def write_workbook(path, after_rows=""):
    write(path, [
        ("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>'),
        ("_rels/.rels", f'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
        ("xl/workbook.xml", f'<?xml version="1.0"?><workbook {SS} xmlns:r="{R}"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels", f'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{R}/sharedStrings" Target="sharedStrings.xml"/>'
            f'<Relationship Id="rId3" Type="{R}/styles" Target="styles.xml"/></Relationships>'),
        ("xl/styles.xml", f'<?xml version="1.0"?><styleSheet {SS}><fonts count="1"><font/></fonts><fills count="1"><fill/></fills>'
            '<borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs>'
            '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>'),
        ("xl/sharedStrings.xml", f'<?xml version="1.0"?><sst {SS} count="{len(strings)}" uniqueCount="{len(strings)}">'
            + "".join(f"<si><t>{s}</t></si>" for s in strings) + "</sst>"),
        ("xl/worksheets/sheet1.xml", f'<?xml version="1.0"?><worksheet {SS}><sheetData>' + "".join(rows) + "</sheetData>" + after_rows + "</worksheet>"),
    ])


merges = [f'<mergeCell ref="A{r}:A{r + 4}"/>' for r in range(1, ROWS + 1, 5)]
merges += [f'<mergeCell ref="B{r}:C{r}"/>' for r in range(1, ROWS + 1, 2)]
merges += [f'<mergeCell ref="D{r}:E{r}"/>' for r in range(1, ROWS + 1)]
write_workbook(f"{folder}/cells-100000.xlsx")
write_workbook(f"{folder}/cells-100000-merged.xlsx", f'<mergeCells count="{len(merges)}">' + "".join(merges) + "</mergeCells>")

# --- epub ---
chapters = []
for chapter in range(1, PAGES // 10 + 1):
    paragraphs = "".join(f"<p>{sentence(page, k)}</p>"
                         for page in range((chapter - 1) * 10 + 1, chapter * 10 + 1) for k in range(PARAGRAPHS_PER_PAGE))
    chapters.append(f'<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>{chapter}</title>'
                    f'</head><body><h1>Chapter {chapter}</h1>{paragraphs}</body></html>')
manifest = "".join(f'<item id="c{i}" href="c{i}.xhtml" media-type="application/xhtml+xml"/>' for i in range(len(chapters)))
spine = "".join(f'<itemref idref="c{i}"/>' for i in range(len(chapters)))
write(f"{folder}/report-200-pages.epub", [
    ("mimetype", "application/epub+zip"),
    ("META-INF/container.xml", '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
        '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>'),
    ("OEBPS/content.opf", '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">'
        '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">report</dc:identifier><dc:title>Report</dc:title>'
        f'<dc:language>ko</dc:language></metadata><manifest>{manifest}</manifest><spine>{spine}</spine></package>'),
] + [(f"OEBPS/c{i}.xhtml", text) for i, text in enumerate(chapters)])
