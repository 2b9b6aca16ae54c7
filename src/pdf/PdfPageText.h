#pragma once

#include <string>

namespace nearkit::mupdf {
class PdfPage;
struct TextLayer;
}

namespace nearkit::TextExtractor {

// The text layer of one page in reading order, as every reader of PDF text gets it (the
// extractor, the text-layer survey of local_pdf_info, the search's contents): the page's lines
// ordered by the same rules as recognised lines (rows with tab-separated cells, two columns in
// column order), right-to-left lines in reading order, lines across the page's main direction
// after the rest. Trimmed of white space and line breaks at both ends; empty when the page has
// no text layer or it cannot be read.
std::string pageText(const mupdf::PdfPage& page);
std::string pageText(const mupdf::TextLayer& layer);

}
