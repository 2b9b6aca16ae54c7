#include "mcp/ToolTexts.h"

#include "base/Json.h"
#include "base/Text.h"
#include "extract/TextExtractor.h"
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

// The page a cut falls in: the number after the last page marker of the kept text.
std::optional<int64_t> pageOfCut(std::string_view kept)
{
    constexpr std::string_view marker = "--- page ";
    size_t at = kept.rfind(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view after = kept.substr(at + marker.size());
    size_t digits = 0;
    while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return parseDecimal(after.substr(0, digits), Sign::PlusOrMinus);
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
    size_t kept = icu::prefixOfGraphemes(text, kOutputCharacterLimit);
    if (kept == text.size())
        return std::nullopt;
    return Cut { kept, kOutputCharacterLimit };
}

std::string shapeText(std::string_view text, std::span<const int64_t> pages, std::span<const int64_t> unread)
{
    if (auto cut = answerCut(text)) {
        std::string_view kept = text.substr(0, cut->bytes);
        std::vector<int64_t> rest;
        if (auto page = pageOfCut(kept)) {
            for (int64_t read : pages) {
                if (read >= *page)
                    rest.push_back(read);
            }
        }
        rest.insert(rest.end(), unread.begin(), unread.end());
        std::string hint = rest.empty() ? "Ask for a smaller page range." : "Read the rest with pages \"" + pageRangesText(rest) + "\".";
        return std::string(kept) + "\n\n[Cut at " + std::to_string(cut->characters)
            + " characters to fit the client's tool output limit. " + hint + "]";
    }
    if (!unread.empty()) {
        return std::string(text) + "\n\n[Stopped early so the answer arrives before the client's time limit. Read the rest with pages \""
            + pageRangesText(unread) + "\".]";
    }
    return std::string(text);
}

Result<std::string> pdfInfoJSON(const std::string& path)
{
    return TextExtractor::pdfInfo(path).map([](Json info) { return prettySortedJson(info); });
}

}
