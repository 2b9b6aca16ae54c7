#pragma once

#include "base/Result.h"
#include "mcp/ToolEngines.h"
#include "text/ExtractionValues.h"
#include "wrap/sqlite/Sqlite.h"
#include "wrap/sqlite/TermTokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nearkit::mcp {

// The longest query looked for, in characters: a query is a few words, and every page is
// compared with each of them.
inline constexpr int64_t kMaxFindQueryCharacters = 1000;
// The most characters of a page shown around its first occurrence, "…" included.
inline constexpr int64_t kStretchCharacters = 160;

// One page that holds every word of the query.
struct PageMatch {
    int64_t page = 0;
    int64_t occurrences = 0;   // terms of the page that hold a word of the query
    size_t firstStart = 0;     // bytes of the page's first such term
    size_t firstEnd = 0;

    friend bool operator==(const PageMatch&, const PageMatch&) = default;
};

// The words of a query, matched against pages as the file search matches them against file
// contents: cut into the index's terms (case and Latin diacritics folded), each found inside a
// longer term of the page, Korean included. Width and compatibility forms do not count either
// (full-width "ＰＤＦ" holds "pdf"). One thread at a time.
class PageFinder {
public:
    // Fails with the sentence for a query too long or without a letter or digit.
    static Result<PageFinder> make(std::string_view query);

    // The match of a page whose text holds every word, else nothing.
    std::optional<PageMatch> match(int64_t page, std::string_view text) const;

private:
    PageFinder(sqlite::Database database, sqlite::TermTokenizer tokenizer) : m_database(std::move(database)), m_tokenizer(std::move(tokenizer)) { }

    sqlite::Database m_database;   // the tokenizer lives in it
    sqlite::TermTokenizer m_tokenizer;
    std::vector<std::string> m_terms;
};

// The pages of an extraction, each as its number and its text, in the order read: the page
// boundaries come from the result's spans, so the pages are exactly those local_extract_text reads.
std::vector<std::pair<int64_t, std::string_view>> pagesOf(const TextExtractor::Result& result);

// At most kStretchCharacters characters of `page` around its bytes [start, end): cut at white
// space where it can be, "…" where text was left out, every run of white space (line breaks
// included) one space.
std::string stretchAround(std::string_view page, size_t start, size_t end);

// Matching pages best first: most occurrences, then lower page number.
void sortBestFirst(std::vector<PageMatch>& matches);

// What an answer says about one search.
struct FindReport {
    std::string path;                                      // as the AI app wrote it
    std::string query;                                     // likewise
    std::string method;                                    // of the extraction
    int64_t pageCount = 0;                                 // of the file
    std::vector<int64_t> searched;                         // in the order searched
    std::vector<int64_t> unread;                           // selected but not reached within the budget
    std::vector<std::pair<int64_t, std::string>> listed;   // page and stretch, best first
    int64_t more = 0;                                      // matching pages beyond the limit
};

// The answer text: a header, one line per listed page, the line naming them in page syntax,
// and a note naming the pages not searched yet; or the sentence that no page holds the query.
std::string findAnswer(const FindReport& report);

// The search of an extraction's pages for `finder`'s words, as the answer of the call.
std::string findInPages(
    const TextExtractor::Result& result, const PageFinder& finder, const std::string& path, const std::string& query, int64_t limit);

}
