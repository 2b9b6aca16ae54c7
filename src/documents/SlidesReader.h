#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

namespace zip {
class ZipArchive;
}

// Presentations as text: the slides in presentation order, each introduced by one line
// "Slide N", then the text of every shape in drawing order (groups and tables included, table
// rows as tab-separated lines), then the speaker notes, introduced by one line "Notes:".

// The line that introduces slide `number`; and what follows a slide's text for its notes: the
// "Notes:" line and the notes, or nothing when they are blank.
std::string slideLine(size_t number);
std::string notesBlock(std::string notes);

// A PresentationML package (.pptx).
Result<std::string> pptxText(const zip::ZipArchive& package);

// An OpenDocument presentation (.odp) from its content.xml (consumed).
Result<std::string> odpText(std::string contentXml);

}
