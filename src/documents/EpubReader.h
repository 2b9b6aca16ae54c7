#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

namespace zip {
class ZipArchive;
}

// The text of an EPUB e-book: the documents of its spine in order, each read as XHTML. Blocks
// (paragraphs, headings, list items) become lines, white space collapses as a browser shows it
// except in preformatted text, table cells are tab-separated and rows are lines; scripts, styles
// and the head are left out. A damaged or missing chapter is skipped; a book whose every
// chapter is damaged fails.
Result<std::string> epubText(const zip::ZipArchive& package);

// The text of one XHTML document (consumed), added to `out`.
Status<> xhtmlText(std::string xhtml, std::string& out);

}
