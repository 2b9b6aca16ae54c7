#pragma once

#include "base/Result.h"
#include "text/ExtractionValues.h"
#include "text/NotedText.h"
#include "text/TextSink.h"
#include "wrap/icu/Graphemes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nearkit::TextExtractor {

// Documents and text files are read in pages of about this many characters, so that a text
// longer than one answer can be read to its end by asking for the pages the notes name.
inline constexpr int64_t kPageCharacters = 4000;
// A page ends after its last line feed when that falls within this many characters of the limit.
inline constexpr int64_t kPageBreakWindow = 1000;

// Divides a reader's text into pages as it arrives, keeps only the pages that the page selection
// and the character budget can use, and counts the rest without keeping them: memory follows the
// answer (at most PageRange::kMaxPages pages), not the file. Runs on the reader's thread.
class PagedText final : public TextSink {
public:
    // `pages` is the call's page text, as for a PDF.
    PagedText(std::optional<std::string> pages, Budget budget);

    void append(std::string_view utf8) override;
    void appendStandingAlone(std::string_view utf8) override;
    void note(std::string_view mark, std::string_view text) override;
    void restart() override;

    // A text of one page is the whole text, unmarked, whatever `pages` says (as before pages
    // existed for these files). A longer one is read like a PDF: the selection in its order,
    // marked, within the character budget. Fails with the page-range failure of a bad `pages`.
    nearkit::Result<Result> finish(std::string method);

private:
    std::string_view page() const { return std::string_view(m_buffer).substr(m_start); }
    bool pageStandsAlone() const { return m_start >= m_mixedEnd; }
    void closeFullPages();
    std::optional<size_t> loneLimit();
    std::optional<size_t> mixedLimit();
    void closePage(size_t bytes);
    std::string withNotes(std::string_view text, size_t notes) const;
    bool keeps(int64_t number) const;

    std::optional<std::string> m_pages;
    Budget m_budget;
    std::vector<std::pair<int64_t, int64_t>> m_named;   // ranges the page text names; the last may be open

    std::string m_buffer;   // text of the page being filled, from m_start
    size_t m_start = 0;
    // Text before this offset may hold code points that do not stand alone; a page after it is
    // counted without a break iterator, as far as m_scan says.
    size_t m_mixedEnd = 0;
    icu::ClusterScan m_scan;
    // Otherwise the page's code points bound its characters from above at little cost.
    int64_t m_codePoints = 0;
    int64_t m_nextCheck = kPageCharacters + 1;

    // Notes whose marks stand in the buffer, in order; their offsets are into m_buffer. A page takes
    // those whose marks end within it, so a note never leaves the page of its mark.
    std::vector<Note> m_notes;

    int64_t m_pageCount = 0;                               // pages closed
    std::vector<std::pair<int64_t, std::string>> m_kept;   // closed pages kept, by number
    int64_t m_keptCharacters = 0;
};

}
