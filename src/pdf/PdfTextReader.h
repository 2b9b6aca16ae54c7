#pragma once

#include "base/Result.h"
#include "text/ExtractionValues.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace nearkit::mupdf {
class PdfDocument;
}

namespace nearkit::TextExtractor {

class OcrPool;
struct RecognizedPages;

// Reads the selected pages of an open, unlocked PDF in order within the budget, recognising
// pages without a usable text layer (isUsableTextLayer) on `pool` ahead of need, and reading text
// layers on up to `threads` threads at once, each more thread through a copy of the document:
// those in `copies` (kept from earlier calls), else opened now and added to `copies` for the
// next call. The answer is the one that reading and recognising page by page would give. Pages
// recognised before are taken from `kept`, and pages recognised now are kept there.
nearkit::Result<Result> extractPDF(const mupdf::PdfDocument& document, std::vector<mupdf::PdfDocument>& copies,
    const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop, OcrPool& pool, unsigned threads,
    const RecognizedPages* kept = nullptr);
// The same on the calling thread alone.
nearkit::Result<Result> extractPDF(
    const mupdf::PdfDocument& document, const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop, OcrPool& pool);

}
