#!/usr/bin/env python3
"""Writes one Qt translation catalogue (.ts) as a C++ table, for the command line, which runs
without Qt: translation-table.py CATALOGUE.ts OUTPUT.cpp NAMESPACE VARIABLE

Unfinished, obsolete and empty translations are left out, so that the English text shows, as
Qt's own lookup does."""
import sys
import xml.etree.ElementTree as ElementTree


def literal(text):
    # Every byte outside printable ASCII as an octal escape: the table is exact whatever the
    # compiler takes the source's character set to be.
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def entries(catalogue):
    for context in ElementTree.parse(catalogue).getroot().iter("context"):
        name = context.findtext("name", "")
        for message in context.iter("message"):
            translation = message.find("translation")
            source = message.findtext("source")
            if translation is None or source is None or translation.get("type") in ("unfinished", "obsolete", "vanished"):
                continue
            if translation.text:
                yield name, source, translation.text


def main(catalogue, output, namespace, variable):
    rows = sorted(set(entries(catalogue)))
    lines = [
        "// Generated from " + catalogue.rsplit("/", 1)[-1] + " by translation-table.py; do not edit.",
        '#include "app/CommandLineTexts.h"',
        "",
        "namespace " + namespace + " {",
        "",
        "extern const CatalogueEntry " + variable + "[] = {",
    ]
    lines += ["    { %s, %s, %s }," % (literal(c), literal(s), literal(t)) for c, s, t in rows]
    lines += ["};", "extern const size_t " + variable + "Size = " + str(len(rows)) + ";", "", "}", ""]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: translation-table.py CATALOGUE.ts OUTPUT.cpp NAMESPACE VARIABLE")
    main(*sys.argv[1:])
