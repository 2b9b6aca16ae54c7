#pragma once

#include "base/Result.h"
#include "text/ExtractionValues.h"

#include <optional>
#include <stop_token>
#include <string>

namespace nearkit::TextExtractor {

// Whether a reading may keep several cores busy (a call the AI app waits for), every core (a
// call that reads a whole long file before it answers), or keeps to the calling thread
// (background work such as indexing, which must not crowd out the user's).
enum class Threads { Several, All, One };

// The text of the file at `path` (as the AI app wrote it). `pages` selects PDF pages and is
// ignored for every other file. Fails with a Failure's error, Error::cancellation() when `stop`
// is requested before a PDF page, or the recognizer's error. Blocks; runs on a worker thread.
nearkit::Result<Result> extract(const std::string& path, const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop = {},
    Threads threads = Threads::Several);

}
