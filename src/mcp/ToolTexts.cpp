#include "mcp/ToolTexts.h"

#include "base/Json.h"
#include "base/Text.h"
#include "extract/FileTypes.h"
#include "extract/TextExtractor.h"
#include "mcp/TokenEstimate.h"
#include "pdf/PdfInfo.h"
#include "wrap/icu/Graphemes.h"

#include <cstdio>
#include <vector>

namespace nearkit::mcp {

namespace {

std::string joined(std::span<const int64_t> pages, const char* separator)
{
    std::string text;
    for (size_t k = 0; k < pages.size(); ++k)
        text += (k ? separator : "") + std::to_string(pages[k]);
    return text;
}

// Where in the page list the cut at `keptBytes` falls: the last marked page that starts before it.
// Unmarked text (one page) gives nothing, so that only unread pages are named.
std::optional<size_t> positionOfCut(std::span<const TextExtractor::PageSpan> spans, size_t keptBytes)
{
    std::optional<size_t> position;
    for (size_t k = 0; k < spans.size() && spans[k].start < keptBytes; ++k) {
        if (spans[k].isMarked())
            position = k;
    }
    return position;
}

// The answer's text ends after a page, or inside one.
struct AnswerEnd {
    size_t bytes;
    size_t firstUnsent;   // position in the page list of the first page not sent whole
};

// Where the answer ends when the text must be cut within `cut`. Pages that are Nearkit's own end
// after the last whole page that fits, so that following the notes sends each page once; only
// a first page that alone is over the limit is cut inside. A file's own pages are cut at the
// limit, the page cut in named again.
std::optional<AnswerEnd> answerEnd(const TextExtractor::Result& result, size_t cut)
{
    const auto& spans = result.spans;
    if (TextExtractor::Method::hasOwnPages(result.method)) {
        std::optional<AnswerEnd> end;
        // A page ends where the blank line before the next page's marker begins.
        for (size_t k = 1; k < spans.size() && spans[k].isMarked() && spans[k].start - 2 <= cut; ++k)
            end = AnswerEnd { spans[k].start - 2, k };
        if (end)
            return end;
    }
    auto position = positionOfCut(spans, cut);
    if (!position || *position >= result.pages.size())
        return std::nullopt;
    return AnswerEnd { cut, *position };
}

}

std::string extractionHeader(const TextExtractor::Result& result, SteadyClock::time_point start, SteadyClock::time_point now)
{
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(now - start).count());
    return "[" + result.method + ", pages " + describePages(result.pages) + " of " + std::to_string(result.pageCount) + ", "
        + std::to_string(icu::graphemeCount(result.text)) + " characters, " + seconds + "]";
}

std::string describePages(std::span<const int64_t> pages)
{
    if (pages.empty())
        return "-";
    if (pages.size() == 1)
        return std::to_string(pages.front());
    bool ascendingRun = true;
    for (size_t k = 1; k < pages.size() && ascendingRun; ++k)
        ascendingRun = pages[k - 1] < INT64_MAX && pages[k] == pages[k - 1] + 1;
    if (ascendingRun)
        return std::to_string(pages.front()) + "-" + std::to_string(pages.back());
    return joined(pages, ",");
}

std::string pageRangesText(std::span<const int64_t> pages)
{
    std::string text;
    for (size_t first = 0; first < pages.size();) {
        size_t last = first;
        while (last + 1 < pages.size() && pages[last] < INT64_MAX && pages[last + 1] == pages[last] + 1)
            ++last;
        if (!text.empty())
            text += ",";
        text += std::to_string(pages[first]);
        if (last > first)
            text += "-" + std::to_string(pages[last]);
        first = last + 1;
    }
    return text;
}

std::optional<Cut> answerCut(std::string_view text)
{
    KeptText kept = keptForAnswer(text, { kOutputCharacterLimit, kOutputTokenLimit });
    if (kept.isWhole)
        return std::nullopt;
    return Cut { kept.bytes, kept.characters };
}

std::string shapeText(const TextExtractor::Result& result)
{
    std::string_view text(result.text);
    if (auto cut = answerCut(text)) {
        std::string_view kept = text.substr(0, cut->bytes);
        int64_t characters = cut->characters;
        std::vector<int64_t> rest;
        if (auto end = answerEnd(result, cut->bytes)) {
            if (end->bytes < kept.size()) {
                kept = text.substr(0, end->bytes);
                characters = icu::graphemeCount(kept);
            }
            rest.assign(result.pages.begin() + static_cast<std::ptrdiff_t>(end->firstUnsent), result.pages.end());
        }
        rest.insert(rest.end(), result.unread.begin(), result.unread.end());
        std::string hint = rest.empty() ? "Ask for a smaller page range." : "Read the rest with pages \"" + pageRangesText(rest) + "\".";
        return std::string(kept) + "\n\n[Cut at " + std::to_string(characters) + " characters to fit the client's tool output limit. " + hint + "]";
    }
    if (!result.unread.empty()) {
        return std::string(text) + "\n\n[Stopped early so the answer arrives before the client's time limit. Read the rest with pages \""
            + pageRangesText(result.unread) + "\".]";
    }
    return std::string(text);
}

Result<std::string> pdfInfoJSON(const std::string& path)
{
    return TextExtractor::pdfInfo(path, readableKinds()).map([](Json info) { return prettySortedJson(info); });
}

}
