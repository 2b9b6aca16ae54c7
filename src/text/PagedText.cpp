#include "text/PagedText.h"

#include "base/Text.h"
#include "text/PageAssembly.h"
#include "text/PageRange.h"
#include "wrap/icu/Graphemes.h"

#include <algorithm>

namespace nearkit::TextExtractor {

namespace {

// A page of 4000 clusters is a few dozen kilobytes even in emoji; only clusters of hundreds of
// combining marks reach this, and the page then ends here so that one page stays bounded.
constexpr size_t kMaxPageBytes = size_t(256) << 10;

int64_t codePointsIn(std::string_view utf8)
{
    return std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// The longest prefix of whole clusters within `limit` bytes; at least one code point, so that
// a page always ends somewhere.
size_t clustersWithin(std::string_view utf8, size_t limit)
{
    size_t end = 0;
    icu::forEachGrapheme(utf8, [&](std::string_view cluster) {
        size_t next = static_cast<size_t>(cluster.data() + cluster.size() - utf8.data());
        if (next > limit)
            return false;
        end = next;
        return true;
    });
    if (end > 0)
        return end;
    end = std::min(limit, utf8.size());
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return std::max<size_t>(end, 1);
}

}

PagedText::PagedText(std::optional<std::string> pages, Budget budget) : m_pages(std::move(pages)), m_budget(budget)
{
    if (m_pages && isBlank(*m_pages, Blank::SpacesAndTabs))
        m_pages.reset();
    if (m_pages)
        m_named = PageRange::namedRanges(*m_pages);
}

void PagedText::append(std::string_view utf8)
{
    if (pageStandsAlone())   // the page leaves the count without a break iterator
        m_codePoints = codePointsIn(page());
    m_buffer.append(utf8);
    m_codePoints += codePointsIn(utf8);
    m_mixedEnd = m_buffer.size();
    closeFullPages();
}

void PagedText::appendStandingAlone(std::string_view utf8)
{
    m_buffer.append(utf8);
    if (!pageStandsAlone())
        m_codePoints += codePointsIn(utf8);
    closeFullPages();
}

void PagedText::note(std::string_view mark, std::string_view text)
{
    m_notes.push_back(Note { m_buffer.size(), std::string(mark), std::string(text) });
}

void PagedText::restart()
{
    m_buffer.clear();
    m_notes.clear();
    m_start = 0;
    m_mixedEnd = 0;
    m_scan = {};
    m_codePoints = 0;
    m_nextCheck = kPageCharacters + 1;
    m_pageCount = 0;
    m_kept.clear();
    m_keptCharacters = 0;
}

// A page is full once a cluster begins after its 4000th: only then is the 4000th certain to be
// whole. It ends there, or after the last line feed when fewer than 1000 characters follow it.
void PagedText::closeFullPages()
{
    while (auto limit = pageStandsAlone() ? loneLimit() : mixedLimit()) {
        std::string_view text = page();
        size_t end = *limit;
        size_t lineFeed = text.rfind('\n', end - 1);
        if (lineFeed != std::string_view::npos) {
            std::string_view after = text.substr(lineFeed + 1, end - lineFeed - 1);
            if (icu::prefixOfGraphemes(after, kPageBreakWindow - 1) == after.size())
                end = lineFeed + 1;
        }
        closePage(end);
    }
}

// Where the page's 4000th character ends, once the next one has begun; the count goes on from
// where the last call left it, so that each byte is counted once.
std::optional<size_t> PagedText::loneLimit()
{
    icu::scanLoneClusters(page(), m_scan, kPageCharacters);
    if (m_scan.bytes == page().size())
        return std::nullopt;
    return m_scan.bytes;
}

// The same for a page that may hold joining code points. Code points bound the clusters from
// above, so the break iterator runs only near a limit.
std::optional<size_t> PagedText::mixedLimit()
{
    std::string_view text = page();
    if (m_codePoints < m_nextCheck && text.size() <= kMaxPageBytes)
        return std::nullopt;
    size_t limit = icu::prefixOfGraphemes(text, kPageCharacters);
    if (limit > kMaxPageBytes)
        return clustersWithin(text, kMaxPageBytes);
    if (limit < text.size())
        return limit;
    // Fewer clusters than code points: each code point to come adds at most one.
    m_nextCheck = m_codePoints + (kPageCharacters + 1 - icu::graphemeCount(text));
    if (text.size() <= kMaxPageBytes)
        return std::nullopt;
    return clustersWithin(text, kMaxPageBytes);
}

// The page's text followed by the first `notes` notes held.
std::string PagedText::withNotes(std::string_view text, size_t notes) const
{
    std::string page(text);
    appendNoteLines(page, std::span(m_notes).first(notes));
    return page;
}

void PagedText::closePage(size_t bytes)
{
    std::string_view text = page().substr(0, bytes);
    size_t notes = static_cast<size_t>(
        std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& note) { return note.at > m_start + bytes; }) - m_notes.begin());
    ++m_pageCount;
    if (!pageStandsAlone())
        m_codePoints -= codePointsIn(text);
    m_nextCheck = kPageCharacters + 1;
    m_scan = {};
    if (keeps(m_pageCount)) {
        m_kept.emplace_back(m_pageCount, withNotes(text, notes));
        m_keptCharacters += icu::graphemeCount(m_kept.back().second);
    }
    m_notes.erase(m_notes.begin(), m_notes.begin() + static_cast<std::ptrdiff_t>(notes));
    m_start += bytes;
    // Drop what is read once it is most of the buffer, so a large piece of text is moved a few times, not once a page.
    if (m_start > m_buffer.size() / 2) {
        m_buffer.erase(0, m_start);
        m_mixedEnd -= std::min(m_mixedEnd, m_start);
        for (Note& note : m_notes)
            note.at -= m_start;
        m_start = 0;
    }
}

// Without a page text the pages are read in order until the budget is spent, as a PDF's are;
// with one, every page it may select is kept (the selection is known once the count is).
bool PagedText::keeps(int64_t number) const
{
    if (!m_pages)
        return m_kept.empty() || m_keptCharacters < m_budget.characters;
    if (m_kept.size() > PageRange::kMaxPages)
        return false;   // the selection fails anyway
    return std::any_of(m_named.begin(), m_named.end(), [&](const auto& range) { return number >= range.first && number <= range.second; });
}

nearkit::Result<Result> PagedText::finish(std::string method)
{
    if (m_pageCount == 0)
        return Result { withNotes(page(), m_notes.size()), std::move(method), 1, { 1 }, {}, {} };
    if (!page().empty() || !m_notes.empty())
        closePage(page().size());

    auto selection = TRY(pageSelection(m_pages, m_pageCount));
    PageAssembly assembly(std::move(selection), std::move(method), m_pageCount);
    int64_t characters = 0;
    for (size_t position = 0; position < assembly.selection().size(); ++position) {
        int64_t number = assembly.selection()[position];
        auto kept = std::lower_bound(m_kept.begin(), m_kept.end(), number, [](const auto& page, int64_t n) { return page.first < n; });
        VERIFY(kept != m_kept.end() && kept->first == number);   // keeps() holds every page the budget can reach
        assembly.add(position, kept->second);
        characters += icu::graphemeCount(kept->second);
        if (characters >= m_budget.characters) {
            assembly.stopAfter(position);
            break;
        }
    }
    return assembly.take();
}

}
