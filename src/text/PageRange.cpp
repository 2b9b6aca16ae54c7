#include "text/PageRange.h"

#include "base/Text.h"

#include <optional>
#include <unordered_set>

namespace nearkit::PageRange {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string_view trimmedPart(std::string_view text)
{
    return trimmed(text, Blank::SpacesAndTabs);
}

std::optional<int64_t> pageNumber(std::string_view text)
{
    return parseDecimal(text, Sign::PlusOnly);
}

Failure badPage(std::string_view part)
{
    return { "Bad page \"" + std::string(part) + "\". Use numbers like 1-3,7." };
}

Failure badRangeWithHint(std::string_view part)
{
    return { "Bad page range \"" + std::string(part) + "\". Use numbers like 1-3,7." };
}

}

nearkit::Result<std::vector<int64_t>, Failure> parse(std::string_view text, int64_t pageCount)
{
    std::vector<int64_t> pages;
    std::unordered_set<int64_t> seen;

    for (std::string_view piece : split(text, ',')) {
        std::string_view part = trimmedPart(piece);
        if (part.empty())
            continue;

        std::vector<std::string_view> sides = split(part, '-');
        int64_t first, last;
        if (sides.size() == 1) {
            auto number = pageNumber(trimmedPart(sides[0]));
            if (!number)
                return fail(badPage(part));
            first = last = *number;
        } else if (sides.size() == 2) {
            std::string_view from = trimmedPart(sides[0]), to = trimmedPart(sides[1]);
            auto firstNumber = from.empty() ? std::optional<int64_t>(1) : pageNumber(from);
            auto lastNumber = to.empty() ? std::optional<int64_t>(pageCount) : pageNumber(to);
            if (!firstNumber || !lastNumber)
                return fail(badRangeWithHint(part));
            first = *firstNumber;
            last = *lastNumber;
            // "6-" on five pages names a page that does not exist; it is no backward range.
            if (to.empty() && !from.empty())
                last = std::max(last, first);
        } else {
            return fail(badRangeWithHint(part));
        }

        if (first < 1 || last < first)
            return fail(Failure { "Bad page range \"" + std::string(part) + "\"." });
        if (first > pageCount)
            return fail(Failure { "The file has " + std::to_string(pageCount) + " pages; page " + std::to_string(first) + " does not exist." });
        last = std::min(last, pageCount);

        // Ascending walk; it ends at the first new page past the limit, so it stays short
        // however wide the range is.
        for (int64_t page = first; page <= last; ++page) {
            if (seen.contains(page))
                continue;
            if (pages.size() >= kMaxPages)
                return fail(Failure { "At most 500 pages per call. Ask for a smaller range." });
            pages.push_back(page);
            seen.insert(page);
        }
    }

    if (pages.empty())
        return fail(Failure { "No pages in \"" + std::string(text) + "\"." });
    return pages;
}

std::vector<std::pair<int64_t, int64_t>> namedRanges(std::string_view text)
{
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (std::string_view piece : split(text, ',')) {
        std::vector<std::string_view> sides = split(trimmedPart(piece), '-');
        if (sides.size() == 1) {
            if (auto number = pageNumber(trimmedPart(sides[0])))
                ranges.emplace_back(*number, *number);
        } else if (sides.size() == 2) {
            std::string_view from = trimmedPart(sides[0]), to = trimmedPart(sides[1]);
            auto first = from.empty() ? std::optional<int64_t>(1) : pageNumber(from);
            auto last = to.empty() ? std::optional<int64_t>(INT64_MAX) : pageNumber(to);
            if (first && last)
                ranges.emplace_back(*first, *last);
        }
    }
    return ranges;
}

}
