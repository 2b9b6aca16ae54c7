#pragma once

#include "base/Result.h"
#include "base/Time.h"
#include "text/ExtractionValues.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nearkit::mcp {

// The most characters of extracted text sent in one answer. Same value as the character
// budget, but a separate bound: the budget stops reading, this cuts what was read.
inline constexpr int64_t kOutputCharacterLimit = 40000;
// The most estimated tokens of extracted text sent in one answer: the AI apps reject answers
// above 25,000 tokens, and Korean reaches that long before 40000 characters. The margin
// leaves room for the header and the note.
inline constexpr int64_t kOutputTokenLimit = 22000;

// "[pdf-text, pages 1-3 of 12, 980 characters, 0.4 s]", without line feed.
std::string extractionHeader(const TextExtractor::Result& result, SteadyClock::time_point start, SteadyClock::time_point now = SteadyClock::now());

// "-", "7", "1-12" for one ascending run, else every page joined by ",".
std::string describePages(std::span<const int64_t> pages);

// Maximal runs of consecutive pages in list order, in the page syntax: 3,4,5,9,10,2 → "3-5,9-10,2".
std::string pageRangesText(std::span<const int64_t> pages);

// Where an answer's text must be cut: the kept prefix in bytes and in characters.
struct Cut {
    size_t bytes;
    int64_t characters;
};
// Nothing when the whole text may be sent. The one place that decides how much text fits an answer.
std::optional<Cut> answerCut(std::string_view text);

// The text to send: cut to fit with a note naming the pages to read next, or followed by the
// note of an early stop when pages were left unread. A cut inside a marked page names that page
// and every page read after it, in the order read, so that following the notes reads each page.
// Pages of Nearkit's own (documents, text files) are not cut: the answer ends after the last
// whole page that fits and names the next, unless the first page alone is over the limit.
std::string shapeText(const TextExtractor::Result& result);

// The answer of local_pdf_info: the information pretty-printed with sorted keys.
Result<std::string> pdfInfoJSON(const std::string& path);

}
