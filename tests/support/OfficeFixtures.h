#pragma once

#include "base/Result.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nearkit::test {

// Small office documents and e-books written by the tests themselves: each a zip of XML parts.
using Members = std::vector<std::pair<std::string, std::string>>;

// An .xlsx workbook: `sheets` are (name, worksheet XML body inside <sheetData>); `sharedStrings`
// the <si> texts; `styles` the styles part whole (empty for none); `workbookExtra` goes into
// <workbook> before <sheets>. The first `hiddenSheets` names are hidden. `afterRows` holds, by
// sheet name, the worksheet XML that follows <sheetData> (its merged ranges, for one).
struct Workbook {
    std::vector<std::pair<std::string, std::string>> sheets;
    std::map<std::string, std::string> afterRows;
    std::vector<std::string> sharedStrings;
    std::string styles;
    std::string workbookExtra;
    std::vector<std::string> hiddenSheets;
};
Members xlsxMembers(const Workbook& workbook);

// An OpenDocument package (.ods, .odp) with this mimetype and content.xml.
Members openDocumentMembers(const std::string& mimetype, const std::string& contentXml);

// A .docx whose body (inside <w:body>) is `body`; the footnotes and endnotes parts (their
// <w:footnote>/<w:endnote> elements) are written, under names only the relationships give, when
// not empty.
Members docxMembers(const std::string& body, const std::string& footnotes = "", const std::string& endnotes = "");

// An .hwpx package whose sections are the given section XML bodies (inside <hs:sec>).
Members hwpxMembers(const std::vector<std::string>& sections);

// A .pptx presentation: one slide XML body (inside <p:spTree>) and optional notes text per slide.
struct Slide {
    std::string shapes;
    std::string notes;
};
Members pptxMembers(const std::vector<Slide>& slides);

// An .epub whose spine lists the given XHTML body contents in order (the manifest lists them in
// reverse, so that the spine's order is the one that counts).
Members epubMembers(const std::vector<std::string>& bodies);

// A shape of a slide with one paragraph per line of `text`.
std::string slideTextShape(const std::string& text);

}
