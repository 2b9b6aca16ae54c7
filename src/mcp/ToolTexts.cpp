#include "mcp/ToolTexts.h"

#include "base/Json.h"
#include "base/Text.h"
#include "extract/TextExtractor.h"
#include "extract/FileTypes.h"
#include "pdf/PdfInfo.h"
#include "mcp/TokenEstimate.h"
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
        std::vector<int64_t> rest;
        if (auto position = positionOfCut(result.spans, cut->bytes); position && *position < result.pages.size())
            rest.assign(result.pages.begin() + static_cast<std::ptrdiff_t>(*position), result.pages.end());
        rest.insert(rest.end(), result.unread.begin(), result.unread.end());
        std::string hint = rest.empty() ? "Ask for a smaller page range." : "Read the rest with pages \"" + pageRangesText(rest) + "\".";
        return std::string(kept) + "\n\n[Cut at " + std::to_string(cut->characters)
            + " characters to fit the client's tool output limit. " + hint + "]";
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
