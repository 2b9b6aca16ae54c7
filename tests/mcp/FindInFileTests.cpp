#include "mcp/FindInFile.h"
#include "wrap/icu/Graphemes.h"

#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

using mcp::PageFinder;

PageFinder finderFor(std::string_view query)
{
    auto finder = PageFinder::make(query);
    EXPECT_TRUE(finder) << (finder ? "" : finder.error().description);
    return std::move(finder).value();
}

TEST(FindInFile, MatchesWordsAsTheFileSearchDoesAndCountsTheTermsHoldingThem)
{
    struct Case {
        const char* name;
        const char* page;
        const char* query;
        int64_t occurrences;   // 0: the page does not match
    };
    const Case cases[] = {
        { "letter case", "Annual REPORT of the board", "report", 1 },
        { "Latin diacritics", "Le café est ouvert", "CAFE", 1 },
        { "full-width letters in the page", "ＰＤＦ 파일을 보냈다", "pdf", 1 },
        { "full-width letters in the query", "a pdf file", "ＰＤＦ", 1 },
        { "half-width katakana", "ﾃｽﾄ 結果", "テスト", 1 },
        { "a Korean word inside a longer one", "보고서를 제출했다", "보고서", 1 },
        { "a word inside a longer word", "the prepayment is due", "pay", 1 },
        { "every word must be on the page", "tax form", "tax invoice", 0 },
        { "words in any order and place", "invoice\nfor the tax year", "tax invoice", 2 },
        { "each term holding a word counts", "tax, Taxes and TAX", "tax", 3 },
        { "punctuation splits words as the index does", "e-mail me", "mail", 1 },
        { "no such word", "nothing here", "walrus", 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto found = finderFor(test.query).match(7, test.page);
        if (test.occurrences == 0) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->page, 7);
        EXPECT_EQ(found->occurrences, test.occurrences);
    }
}

TEST(FindInFile, TheFirstOccurrenceIsTheEarliestTermHoldingAnyWord)
{
    std::string page = "alpha beta gamma beta";
    auto found = finderFor("gamma beta").match(1, page);
    ASSERT_TRUE(found);
    EXPECT_EQ(page.substr(found->firstStart, found->firstEnd - found->firstStart), "beta");
    EXPECT_EQ(found->firstStart, 6u);
}

TEST(FindInFile, RefusesQueriesWithoutWordsOrTooLong)
{
    struct Case {
        const char* name;
        std::string query;
        const char* sentence;   // empty: accepted
    };
    const Case cases[] = {
        { "punctuation only", "!!! ???", "The query \"!!! ???\" holds no letter or digit, and only words can be found. Give the words that the pages must hold." },
        { "1001 characters", std::string(1001, 'a'), "The query is 1001 characters long; at most 1000 are allowed. Give the few words that the pages must hold." },
        { "1000 characters", std::string(1000, 'a'), "" },
        { "1000 Korean syllables", [] { std::string s; for (int i = 0; i < 1000; ++i) s += "가"; return s; }(), "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto finder = PageFinder::make(test.query);
        if (std::string(test.sentence).empty()) {
            EXPECT_TRUE(finder);
            continue;
        }
        ASSERT_FALSE(finder);
        EXPECT_EQ(finder.error().description, test.sentence);
    }
}

TEST(FindInFile, StretchesShowTheMatchWithinTheLimitCutAtWords)
{
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word" + std::to_string(i) + (i % 7 == 6 ? "\n" : " ");
    size_t middle = words.find("word100 ");
    std::string cjk;
    for (int i = 0; i < 400; ++i)
        cjk += i == 200 ? "鯨" : "字";

    struct Case {
        const char* name;
        std::string page;
        size_t start;
        size_t end;
        std::string expected;   // empty: checked by shape below
    };
    const Case cases[] = {
        { "a short page whole, line breaks as spaces", "first line\nsecond  line\r\n\tthird", 11, 17, "first line second line third" },
        { "a match at the start of a long page", words, 0, 5, "" },
        { "a match in the middle of a long page", words, middle, middle + 7, "" },
        { "a match at the end of a long page", words, words.size() - 8, words.size() - 1, "" },
        { "text without spaces", cjk, 600, 603, "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string stretch = mcp::stretchAround(test.page, test.start, test.end);
        if (!test.expected.empty()) {
            EXPECT_EQ(stretch, test.expected);
            continue;
        }
        EXPECT_LE(icu::graphemeCount(stretch), mcp::kStretchCharacters) << stretch;
        EXPECT_GE(icu::graphemeCount(stretch), mcp::kStretchCharacters - 20) << stretch;
        EXPECT_NE(stretch.find(test.page.substr(test.start, test.end - test.start)), std::string::npos) << stretch;
        EXPECT_EQ(stretch.find('\n'), std::string::npos);
        EXPECT_EQ(stretch.starts_with("\u2026"), test.start > 0) << stretch;
        EXPECT_EQ(stretch.ends_with("\u2026"), test.end + 1 < test.page.size()) << stretch;
        if (test.page == words) {
            // Every word shown is whole: cuts fall at white space.
            std::string inner = stretch;
            for (size_t at; (at = inner.find("\u2026")) != std::string::npos;)
                inner.erase(at, std::string("\u2026").size());
            size_t from = 0;
            while (from < inner.size()) {
                size_t space = std::min(inner.find(' ', from), inner.size());
                std::string word = inner.substr(from, space - from);
                int number = word.starts_with("word") ? std::atoi(word.c_str() + 4) : -1;
                EXPECT_EQ(word, "word" + std::to_string(number)) << "cut word";
                EXPECT_TRUE(number >= 0 && number < 200) << "cut word: " << word;
                from = space + 1;
            }
        }
    }
}

TEST(FindInFile, PagesComeFromTheSpansNeverFromMarkerText)
{
    TextExtractor::Result marked;
    marked.text = "--- page 2 ---\nfirst\n--- page 9 ---\n\n--- page 3 ---\nsecond";
    marked.pages = { 2, 3 };
    marked.spans = { { 0, 15 }, { 37, 52 } };
    auto pages = mcp::pagesOf(marked);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], (std::pair<int64_t, std::string_view>(2, "first\n--- page 9 ---")));
    EXPECT_EQ(pages[1], (std::pair<int64_t, std::string_view>(3, "second")));

    TextExtractor::Result whole;
    whole.text = "--- page 5 ---\nall of it";
    whole.pages = { 1 };
    pages = mcp::pagesOf(whole);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (std::pair<int64_t, std::string_view>(1, whole.text)));
}

TEST(FindInFile, ListsPagesWithMostOccurrencesFirstThenInPageOrder)
{
    std::vector<mcp::PageMatch> matches { { 9, 1, 0, 0 }, { 4, 3, 0, 0 }, { 2, 1, 0, 0 }, { 7, 3, 0, 0 } };
    mcp::sortBestFirst(matches);
    std::vector<int64_t> order;
    for (const auto& match : matches)
        order.push_back(match.page);
    EXPECT_EQ(order, (std::vector<int64_t> { 4, 7, 2, 9 }));
}

TEST(FindInFile, AnswerTexts)
{
    struct Case {
        const char* name;
        mcp::FindReport report;
        const char* expected;
    };
    const Case cases[] = {
        { "listed pages, ascending in the read line",
            { "~/r.pdf", "tax", "pdf-text", 20, { 1, 2, 3, 17, 18, 19, 20 }, {}, { { 17, "the tax" }, { 3, "tax…" }, { 18, "…tax" } }, 0 },
            "[pdf-text, pages 1-3,17-20 of 20 searched: 3 hold \"tax\"]\npage 17: the tax\npage 3: tax…\npage 18: …tax\n"
            "Read them with local_extract_text pages \"3,17-18\"." },
        { "one page",
            { "~/a.txt", "walrus", "text", 1, { 1 }, {}, { { 1, "a walrus" } }, 0 },
            "[text, pages 1 of 1 searched: 1 holds \"walrus\"]\npage 1: a walrus\nRead them with local_extract_text pages \"1\"." },
        { "more pages than the limit",
            { "~/r.pdf", "tax", "pdf-text", 9, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, {}, { { 4, "tax" } }, 5 },
            "[pdf-text, pages 1-9 of 9 searched: 6 hold \"tax\"]\npage 4: tax\nRead them with local_extract_text pages \"4\". "
            "5 more pages hold it too: ask with a larger limit (at most 100) or fewer pages to list them." },
        { "one more page",
            { "~/r.pdf", "tax", "pdf-text", 2, { 1, 2 }, {}, { { 2, "tax" } }, 1 },
            "[pdf-text, pages 1-2 of 2 searched: 2 hold \"tax\"]\npage 2: tax\nRead them with local_extract_text pages \"2\". "
            "1 more page holds it too: ask with a larger limit (at most 100) or fewer pages to list them." },
        { "pages not searched yet",
            { "~/scan.pdf", "lease", "pdf-text+ocr", 50, { 1, 2, 3 }, { 4, 5, 6, 9 }, { { 2, "the lease" } }, 0 },
            "[pdf-text+ocr, pages 1-3 of 50 searched: 1 holds \"lease\"]\npage 2: the lease\nRead them with local_extract_text pages \"2\".\n\n"
            "[Stopped early so the answer arrives before the client's time limit: pages 4-6,9 were not searched yet. "
            "Ask again with pages \"4-6,9\" to go on.]" },
        { "no match",
            { "~/a b.docx", " Tax ", "text", 3, { 1, 2, 3 }, {}, {}, 0 },
            "No page of ~/a b.docx holds \" Tax \"." },
        { "no match among the pages searched so far",
            { "~/scan.pdf", "lease", "pdf-text+ocr", 50, { 1, 2 }, { 3 }, {}, 0 },
            "No page of ~/scan.pdf holds \"lease\".\n\n[Stopped early so the answer arrives before the client's time limit: "
            "page 3 was not searched yet. Ask again with pages \"3\" to go on.]" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(mcp::findAnswer(test.report), test.expected);
    }
}

}
}
