#!/usr/bin/env python3
"""Writes the hostile files of the memory benchmark into the folder given: small files that
claim gigabytes once read naively.   make_hostile_files.py FOLDER"""
import os
import sys
import zipfile

folder = sys.argv[1]
DOCX_HEAD = (b'<?xml version="1.0" encoding="UTF-8"?>'
             b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>')
DOCX_TAIL = b'</w:body></w:document>'


def repeated(stream, piece, times, chunk=1 << 16):
    block = piece * chunk
    for _ in range(times // chunk):
        stream.write(block)
    stream.write(piece * (times % chunk))


def docx(name, write_body):
    with zipfile.ZipFile(os.path.join(folder, name), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        archive.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        with archive.open('word/document.xml', 'w', force_zip64=True) as part:
            part.write(DOCX_HEAD)
            write_body(part)
            part.write(DOCX_TAIL)


def nested(part):
    repeated(part, b'<w:x>', 50_000_000)
    repeated(part, b'</w:x>', 50_000_000)


docx('nested-50-million.docx', nested)
docx('empty-paragraphs-40-million.docx', lambda part: repeated(part, b'<w:p/>', 40_000_000))

with open(os.path.join(folder, 'nested-groups-64-million.rtf'), 'wb') as rtf:
    rtf.write(b'{\\rtf1 ')
    repeated(rtf, b'{', 64_000_000)
    rtf.write(b'deep')

# One page whose content stream shows 40 MB of text, a line per text object.
line = b'BT /F1 8 Tf 1 0 0 1 20 400 Tm (' + b'x' * 96 + b') Tj ET\n'
content = line * (40_000_000 // 96)
objects = [
    b'<< /Type /Catalog /Pages 2 0 R >>',
    b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R'
    b' /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>',
    b'<< /Length ' + str(len(content)).encode() + b' >>\nstream\n' + content + b'\nendstream',
]
with open(os.path.join(folder, 'text-page-40-mb.pdf'), 'wb') as pdf:
    pdf.write(b'%PDF-1.7\n')
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(pdf.tell())
        pdf.write(b'%d 0 obj\n' % number + body + b'\nendobj\n')
    start = pdf.tell()
    pdf.write(b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1))
    for offset in offsets:
        pdf.write(b'%010d 00000 n \n' % offset)
    pdf.write(b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, start))

with open(os.path.join(folder, 'sparse-2-gb.txt'), 'wb') as sparse:
    sparse.truncate(2 << 30)
