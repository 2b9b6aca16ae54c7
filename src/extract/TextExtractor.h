#pragma once

#include "base/Json.h"
#include "base/Result.h"
#include "extract/ExtractionValues.h"
#include "extract/TextLayer.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::mupdf {
class PdfDocument;
}

namespace nearkit::TextExtractor {

class OcrPool;

// Whether PDF pages without a usable text layer may be recognised. Image files are always recognised.
enum class Ocr { Allowed, Off };

// Whether a reading may keep several cores busy (a call the AI app waits for) or keeps to the
// calling thread (background work such as indexing, which must not crowd out the user's).
enum class Threads { Several, One };

// The extension of the path's last component, ASCII letters lower-cased; empty when it has none.
std::string lowercasedExtension(std::string_view path);

// The text of the file at `path` (as the AI app wrote it). `pages` selects PDF pages and is
// ignored for every other file. Fails with a Failure's error, Error::cancellation() when `stop`
// is requested before a PDF page, or the recognizer's error. Blocks; runs on a worker thread.
nearkit::Result<Result> extract(const std::string& path, const std::optional<std::string>& pages, Ocr ocr, Budget budget,
    std::stop_token stop = {}, Threads threads = Threads::Several);

// Reads the selected pages of an open, unlocked PDF in order within the budget, recognising
// pages without a usable text layer (isUsableTextLayer) on `pool` ahead of need, and reading text
// layers on up to `threads` threads at once, each more thread through a copy of the document:
// those in `copies` (kept from earlier calls), else opened now and added to `copies` for the
// next call. The answer is the one that reading and recognising page by page would give.
nearkit::Result<Result> extractPDF(const mupdf::PdfDocument& document, std::vector<mupdf::PdfDocument>& copies,
    const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop, OcrPool& pool, unsigned threads);
// The same on the calling thread alone.
nearkit::Result<Result> extractPDF(const mupdf::PdfDocument& document, const std::optional<std::string>& pages, Ocr ocr,
    Budget budget, std::stop_token stop, OcrPool& pool);

// The information of `local_pdf_info` as a JSON object (keys sorted when written).
nearkit::Result<Json> pdfInfo(const std::string& path);

}
