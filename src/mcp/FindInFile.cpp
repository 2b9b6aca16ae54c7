#include "mcp/FindInFile.h"

#include "base/Text.h"
#include "mcp/ToolTexts.h"
#include "wrap/icu/Folding.h"
#include "wrap/icu/Graphemes.h"

#include <algorithm>

namespace nearkit::mcp {

namespace {

// Unicode61's terms are lower case already; only the others need the slower folding.
std::string foldedTerm(std::string_view term)
{
    bool ascii = std::all_of(term.begin(), term.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(term) : icu::foldedWidth(term);
}

std::string plural(int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One user-perceived character of a stretch; a run of white space counts as one.
struct Cell {
    size_t start = 0;
    size_t end = 0;
    bool space = false;
};

// The cells of `text` from byte `from` to `to` (both on code point boundaries).
std::vector<Cell> cellsOf(std::string_view text, size_t from, size_t to)
{
    std::vector<Cell> cells;
    std::string_view window = text.substr(from, to - from);
    icu::forEachGrapheme(window, [&](std::string_view cluster) {
        size_t start = from + size_t(cluster.data() - window.data());
        size_t offset = 0;
        bool space = isWhiteSpace(nextCodePoint(cluster, offset), Blank::SpacesAndNewlines);
        if (space && !cells.empty() && cells.back().space)
            cells.back().end = start + cluster.size();
        else
            cells.push_back({ start, start + cluster.size(), space });
        return true;
    });
    return cells;
}

size_t codePointStartAtOrAfter(std::string_view text, size_t offset)
{
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        ++offset;
    return offset;
}

}

Result<PageFinder> PageFinder::make(std::string_view query)
{
    std::string valid = repairedUtf8(query);
    int64_t characters = icu::graphemeCount(valid);
    if (characters > kMaxFindQueryCharacters) {
        return fail(Error { "The query is " + std::to_string(characters) + " characters long; at most " + std::to_string(kMaxFindQueryCharacters)
            + " are allowed. Give the few words that the pages must hold." });
    }
    auto database = TRY(sqlite::Database::open(":memory:", sqlite::OpenMode::ReadOnly));
    auto tokenizer = TRY(sqlite::TermTokenizer::open(database));
    PageFinder finder(std::move(database), std::move(tokenizer));
    finder.m_tokenizer.tokenize(valid, [&](std::string_view term) {
        std::string folded = foldedTerm(term);
        if (!folded.empty() && std::find(finder.m_terms.begin(), finder.m_terms.end(), folded) == finder.m_terms.end())
            finder.m_terms.push_back(std::move(folded));
    });
    if (finder.m_terms.empty()) {
        return fail(Error { "The query \"" + std::string(query)
            + "\" holds no letter or digit, and only words can be found. Give the words that the pages must hold." });
    }
    return finder;
}

std::optional<PageMatch> PageFinder::match(int64_t page, std::string_view text) const
{
    std::vector<int64_t> counts(m_terms.size(), 0);
    PageMatch found { page, 0, text.size(), text.size() };
    m_tokenizer.tokenizeWithPlaces(text, [&](std::string_view term, size_t start, size_t end) {
        std::string folded = foldedTerm(term);
        bool holds = false;
        for (size_t i = 0; i < m_terms.size(); ++i) {
            if (folded.find(m_terms[i]) != std::string::npos) {
                ++counts[i];
                holds = true;
            }
        }
        if (!holds)
            return;
        ++found.occurrences;
        if (start < found.firstStart) {
            found.firstStart = start;
            found.firstEnd = end;
        }
    });
    if (std::any_of(counts.begin(), counts.end(), [](int64_t count) { return count == 0; }))
        return std::nullopt;
    return found;
}

std::vector<std::pair<int64_t, std::string_view>> pagesOf(const TextExtractor::Result& result)
{
    std::vector<std::pair<int64_t, std::string_view>> pages;
    std::string_view text = result.text;
    if (result.spans.empty()) {
        if (!result.pages.empty())
            pages.emplace_back(result.pages.front(), text);
        return pages;
    }
    // A page's text ends where the blank line before the next page's marker begins.
    constexpr size_t kBetweenPages = 2;
    for (size_t i = 0; i < result.spans.size() && i < result.pages.size(); ++i) {
        size_t start = result.spans[i].textStart;
        size_t end = i + 1 < result.spans.size() ? std::max(start, result.spans[i + 1].start - kBetweenPages) : text.size();
        pages.emplace_back(result.pages[i], text.substr(start, end - start));
    }
    return pages;
}

std::string stretchAround(std::string_view page, size_t start, size_t end)
{
    // Room for a "…" at each end; what is kept lies within the cells read around the match,
    // which at four bytes a character hold more than a stretch on either side.
    constexpr int64_t kKept = kStretchCharacters - 2;
    constexpr size_t kReach = 4 * kStretchCharacters;
    constexpr size_t kWordReach = 12;
    size_t from = start > kReach ? codePointStartAtOrAfter(page, start - kReach) : 0;
    size_t to = codePointStartAtOrAfter(page, std::min(page.size(), end + kReach));
    std::vector<Cell> cells = cellsOf(page, from, to);
    auto at = [&](size_t offset) {
        return size_t(
            std::lower_bound(cells.begin(), cells.end(), offset, [](const Cell& cell, size_t o) { return cell.start < o; }) - cells.begin());
    };
    size_t first = at(start), last = std::max(first, at(end));   // the match: cells [first, last)

    // A third of the room before the match, the rest after; what one side cannot use goes to the other.
    int64_t room = std::max<int64_t>(0, kKept - int64_t(last - first));
    size_t begin = first - std::min<size_t>(first, size_t(room / 3));
    size_t finish = std::min(cells.size(), std::max(last, begin + size_t(kKept)));
    begin = std::min(begin, finish > size_t(kKept) ? finish - size_t(kKept) : 0);
    if (finish - begin > size_t(kKept))
        finish = begin + size_t(kKept);   // a match longer than a stretch: its beginning

    // A cut a few characters into a word moves back to the word's start, taking the room from the end.
    size_t wordStart = begin;
    while (wordStart > 0 && !cells[wordStart - 1].space && begin - wordStart <= kWordReach)
        --wordStart;
    if (begin - wordStart <= kWordReach && (wordStart > 0 || from == 0) && wordStart + size_t(kKept) >= last) {
        begin = wordStart;
        finish = std::min(finish, begin + size_t(kKept));
    }

    bool cutBefore = begin > 0 || from > 0;
    bool cutAfter = finish < cells.size() || to < page.size();
    // Cut at white space: after the first space before the match, and at the last one after it,
    // unless the cut falls there already. Text without spaces (Chinese, Japanese) is cut anywhere.
    if (cutBefore && !(begin > 0 && cells[begin - 1].space)) {
        for (size_t i = begin; i < first; ++i) {
            if (cells[i].space) {
                begin = i + 1;
                break;
            }
        }
    }
    if (cutAfter && !(finish < cells.size() && cells[finish].space)) {
        for (size_t i = finish; i > last; --i) {
            if (cells[i - 1].space) {
                finish = i - 1;
                break;
            }
        }
    }
    while (begin < finish && cells[begin].space)
        ++begin;
    while (finish > begin && cells[finish - 1].space)
        --finish;

    std::string stretch = cutBefore ? "\u2026" : "";
    for (size_t i = begin; i < finish; ++i) {
        if (cells[i].space)
            stretch += ' ';
        else
            stretch.append(page.substr(cells[i].start, cells[i].end - cells[i].start));
    }
    if (cutAfter)
        stretch += "\u2026";
    return stretch;
}

void sortBestFirst(std::vector<PageMatch>& matches)
{
    std::sort(matches.begin(), matches.end(),
        [](const PageMatch& a, const PageMatch& b) { return a.occurrences != b.occurrences ? a.occurrences > b.occurrences : a.page < b.page; });
}

std::string findAnswer(const FindReport& report)
{
    std::string answer;
    if (report.listed.empty()) {
        answer = "No page of " + report.path + " holds \"" + report.query + "\".";
    } else {
        int64_t matching = int64_t(report.listed.size()) + report.more;
        answer = "[" + report.method + ", pages " + pageRangesText(report.searched) + " of " + std::to_string(report.pageCount)
            + " searched: " + std::to_string(matching) + (matching == 1 ? " holds" : " hold") + " \"" + report.query + "\"]";
        std::vector<int64_t> pages;
        for (const auto& [page, stretch] : report.listed) {
            answer += "\npage " + std::to_string(page) + ": " + stretch;
            pages.push_back(page);
        }
        std::sort(pages.begin(), pages.end());
        answer += "\nRead them with local_extract_text pages \"" + pageRangesText(pages) + "\".";
        if (report.more > 0) {
            answer += " " + plural(report.more, "more page holds", "more pages hold") + " it too: ask with a larger limit (at most "
                + std::to_string(kMaxFindLimit) + ") or fewer pages to list them.";
        }
    }
    if (!report.unread.empty()) {
        std::string ranges = pageRangesText(report.unread);
        answer += "\n\n[Stopped early so the answer arrives before the client's time limit: "
            + std::string(report.unread.size() == 1 ? "page " : "pages ") + ranges + (report.unread.size() == 1 ? " was" : " were")
            + " not searched yet. Ask again with pages \"" + ranges + "\" to go on.]";
    }
    return answer;
}

std::string findInPages(
    const TextExtractor::Result& result, const PageFinder& finder, const std::string& path, const std::string& query, int64_t limit)
{
    auto pages = pagesOf(result);
    std::vector<PageMatch> matches;
    for (const auto& [number, text] : pages) {
        if (auto found = finder.match(number, text))
            matches.push_back(*found);
    }
    sortBestFirst(matches);

    FindReport report { path, query, result.method, result.pageCount, result.pages, result.unread, {}, 0 };
    size_t shown = std::min(matches.size(), size_t(std::max<int64_t>(limit, 1)));
    report.more = int64_t(matches.size() - shown);
    for (size_t i = 0; i < shown; ++i) {
        const PageMatch& match = matches[i];
        auto page = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == match.page; });
        report.listed.emplace_back(match.page, stretchAround(page->second, match.firstStart, match.firstEnd));
    }
    return findAnswer(report);
}

}
