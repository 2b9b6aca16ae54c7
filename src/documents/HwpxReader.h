#pragma once

#include "base/Result.h"
#include "text/NotedText.h"

#include <string>

namespace nearkit {

class PlainText;
struct HwpNoteCount;

namespace zip {
class ZipArchive;
}

// The text of an HWPX document (the XML successor of HWP): its sections in the order that
// Contents/content.hpf gives, in the same shape as an HWP file's text, with its footnotes and
// endnotes (numbered as the document says, or footnotes and endnotes each counted in order
// through the sections).
Result<NotedText> hwpxText(const zip::ZipArchive& package);

// The text of one section part (consumed), added to `text` (its notes numbered on from `notes`),
// or to `out` with its notes at the end.
Status<> hwpxSectionText(std::string sectionXml, PlainText& text, HwpNoteCount& notes);
Status<> hwpxSectionText(std::string sectionXml, std::string& out);

}
