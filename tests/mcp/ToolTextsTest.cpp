#include "mcp/ToolTexts.h"

#include "support/TempFolder.h"
#include "wrap/icu/Graphemes.h"

#include <gtest/gtest.h>

namespace nearkit::mcp {
namespace {

using Pages = std::vector<int64_t>;

TEST(ToolTexts, DescribesAndCompressesPageLists)
{
    const std::tuple<Pages, const char*, const char*> cases[] = {
        { {}, "-", "" },
        { { 7 }, "7", "7" },
        { { 1, 2, 3 }, "1-3", "1-3" },
        { { 2, 5 }, "2,5", "2,5" },
        { { 3, 1, 2 }, "3,1,2", "3,1-2" },
        { { 1, 2, 4 }, "1,2,4", "1-2,4" },
        { { 3, 4, 5, 9, 10, 2 }, "3,4,5,9,10,2", "3-5,9-10,2" },
        { { 5, 5 }, "5,5", "5,5" },
    };
    for (const auto& [pages, description, ranges] : cases) {
        SCOPED_TRACE(description);
        EXPECT_EQ(describePages(pages), description);
        EXPECT_EQ(pageRangesText(pages), ranges);
    }
}

TEST(ToolTexts, HeaderCountsCharactersBeforeAnyCut)
{
    TextExtractor::Result result { "e\xCC\x81" "ab", "pdf-text", 12, { 1, 2, 3 }, {}, {} };   // é as e + combining accent: 3 characters
    auto start = SteadyClock::now();
    EXPECT_EQ(extractionHeader(result, start, start + std::chrono::milliseconds(440)), "[pdf-text, pages 1-3 of 12, 3 characters, 0.4 s]");
    result.pages = {};
    EXPECT_EQ(extractionHeader(result, start, start + std::chrono::seconds(12)), "[pdf-text, pages - of 12, 3 characters, 12.0 s]");
}

using Chunks = std::vector<std::pair<int64_t, std::string>>;

// A result as the readers lay it out: one chunk is a page read whole without marker; several are
// marked and separated by a blank line, with their spans.
TextExtractor::Result pagesRead(const Chunks& chunks, Pages unread = {})
{
    TextExtractor::Result result { "", "pdf-text", 100, {}, std::move(unread), {} };
    for (const auto& [page, text] : chunks) {
        if (!result.pages.empty())
            result.text += "\n\n";
        TextExtractor::PageSpan span { result.text.size(), result.text.size() };
        if (chunks.size() > 1)
            result.text += "--- page " + std::to_string(page) + " ---\n";
        span.textStart = result.text.size();
        result.spans.push_back(span);
        result.text += text;
        result.pages.push_back(page);
    }
    return result;
}

Chunks markedPages(int64_t first, int64_t last, size_t charactersEach)
{
    Chunks chunks;
    for (int64_t page = first; page <= last; ++page)
        chunks.emplace_back(page, std::string(charactersEach, 'x'));
    return chunks;
}

TEST(ToolTexts, CutsAtTheLimitAndNamesThePagesToReadNext)
{
    const std::string cutNote = "\n\n[Cut at 40000 characters to fit the client's tool output limit. ";
    // The text of a page may hold what looks like a marker; only the spans say where pages are.
    Chunks lookalike = markedPages(1, 3, 15000);
    lookalike[2].second.replace(100, 16, "\n--- page 9 ---\n");
    struct Case {
        const char* name;
        TextExtractor::Result result;
        std::string ending;   // what follows the kept text; empty: the text comes back unchanged
    };
    const Case cases[] = {
        { "exactly at the limit", pagesRead({ { 1, std::string(40000, 'a') } }), "" },
        { "one over, no markers, digits first", pagesRead({ { 1, "12" + std::string(39999, '3') } }), cutNote + "Ask for a smaller page range.]" },
        { "cut inside page 7 of 5-9 with 10-12 unread", pagesRead(markedPages(5, 9, 15000), { 10, 11, 12 }),
            cutNote + "Read the rest with pages \"7-12\".]" },
        { "a page's own text looks like a marker", pagesRead(lookalike), cutNote + "Read the rest with pages \"3\".]" },
        { "pages read after the cut page come next whatever their numbers", pagesRead({ { 6, std::string(30000, 'a') },
            { 7, std::string(30000, 'b') }, { 3, "c" } }, { 9 }), cutNote + "Read the rest with pages \"7,3,9\".]" },
        { "stopped early", pagesRead({ { 1, "te" }, { 2, "xt" } }, { 8, 9, 10, 15 }),
            "\n\n[Stopped early so the answer arrives before the client's time limit. Read the rest with pages \"8-10,15\".]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shaped = shapeText(c.result);
        if (c.ending.empty()) {
            EXPECT_EQ(shaped, c.result.text);
            continue;
        }
        ASSERT_TRUE(shaped.ends_with(c.ending)) << shaped.substr(shaped.size() - std::min<size_t>(shaped.size(), 200));
        std::string kept = shaped.substr(0, shaped.size() - c.ending.size());
        EXPECT_TRUE(c.result.text.starts_with(kept));
        if (kept.size() < c.result.text.size()) {
            EXPECT_EQ(kept.size(), 40000u);   // all ASCII here: one byte a character
        }
    }
}

TEST(ToolTexts, DocumentPagesEndAfterTheLastWholePageThatFits)
{
    auto document = [](TextExtractor::Result result, const char* method = "text") {
        result.method = method;
        return result;
    };
    struct Case {
        const char* name;
        TextExtractor::Result result;
        size_t pagesSent;       // whole pages kept; 0: cut inside the first
        std::string hint;
    };
    const Case cases[] = {
        { "ten pages of 4000 with markers: nine fit", document(pagesRead(markedPages(1, 10, 4000))), 9,
            "Read the rest with pages \"10\"." },
        { "a text in another encoding, with unread pages", document(pagesRead(markedPages(3, 12, 4000), { 13, 14 }), "text (cp949)"), 9,
            "Read the rest with pages \"12-14\"." },
        { "a first page alone over the limit is cut inside", document(pagesRead(markedPages(1, 2, 45000))), 0,
            "Read the rest with pages \"1-2\"." },
        { "a PDF keeps its cut at the limit", pagesRead(markedPages(1, 10, 4000)), 0, "Read the rest with pages \"10\"." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shaped = shapeText(c.result);
        size_t noteStart = shaped.rfind("\n\n[Cut at ");
        ASSERT_NE(noteStart, std::string::npos) << shaped.substr(shaped.size() - 200);
        std::string kept = shaped.substr(0, noteStart);
        EXPECT_TRUE(c.result.text.starts_with(kept));
        EXPECT_TRUE(shaped.ends_with(" characters to fit the client's tool output limit. " + c.hint + "]")) << shaped.substr(noteStart);
        if (c.pagesSent > 0)
            EXPECT_EQ(kept.size(), c.result.spans[c.pagesSent].start - 2);
        else
            EXPECT_EQ(kept.size(), 40000u);
        EXPECT_TRUE(shaped.substr(noteStart).starts_with("\n\n[Cut at " + std::to_string(kept.size()) + " characters"));
    }
}

TEST(ToolTexts, NeverSplitsACharacterWhenCutting)
{
    std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";   // one emoji sequence
    std::string text;
    for (int k = 0; k < 40001; ++k)
        text += family;
    std::string shaped = shapeText(pagesRead({ { 1, text } }));
    // Emoji sequences cost many tokens each, so the token bound cuts long before 40000.
    size_t cut = shaped.find("\n\n[Cut at ");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(cut % family.size(), 0u);
    EXPECT_TRUE(shaped.substr(cut).starts_with("\n\n[Cut at " + std::to_string(cut / family.size()) + " characters"));
}

// `pattern` repeated and cut to exactly `characters` user-perceived characters.
std::string repeatedTo(std::string_view pattern, int64_t characters)
{
    std::string text;
    for (int64_t have = 0, each = icu::graphemeCount(pattern); have < characters; have += each)
        text += pattern;
    text.resize(icu::prefixOfGraphemes(text, characters));
    return text;
}

std::string sample(std::string_view name)
{
    return test::readFile(test::dataPath(std::string("mcp/") + std::string(name)));
}

// The cut note reads the same whichever bound cut: N is the number of characters kept, and the
// pages to read next start at the page the cut falls in.
TEST(ToolTexts, CutsAtTheTighterOfTheCharacterAndTokenLimits)
{
    const std::string english = sample("english-prose.txt");
    const std::string korean = sample("korean-prose.txt");
    const std::string mixed = sample("mixed-korean-english.txt");
    // The second page's chunk is as long as the whole text of "Korean of 30000 characters".
    const Chunks koreanPages { { 1, repeatedTo(korean, 1000) }, { 2, repeatedTo(korean, 29000 - 30) } };
    const Chunks mixedPages { { 6, repeatedTo(mixed, 2000) }, { 7, repeatedTo(mixed, 25000) }, { 8, repeatedTo(mixed, 2000) },
        { 3, repeatedTo(mixed, 2000) } };
    struct Case {
        const char* name;
        TextExtractor::Result result;
        int64_t kept;          // characters kept; 0: fewer than the text has, as the tokens allow
        std::string hint;      // empty: the text comes back unchanged
    };
    const Case cases[] = {
        { "English just over 40000 characters", pagesRead({ { 1, repeatedTo(english, 40001) } }), 40000, "Ask for a smaller page range." },
        { "English pages over 40000 characters", pagesRead({ { 1, repeatedTo(english, 30000) }, { 2, repeatedTo(english, 30000) } }, { 3 }),
            40000, "Read the rest with pages \"2-3\"." },
        { "Korean of 30000 characters", pagesRead({ { 1, repeatedTo(korean, 30000) } }), 0, "Ask for a smaller page range." },
        { "Korean pages of 30000 characters", pagesRead(koreanPages, { 3 }), 0, "Read the rest with pages \"2-3\"." },
        { "mixed Korean and English pages, selection 6-8,3", pagesRead(mixedPages, { 9, 10 }), 0,
            "Read the rest with pages \"7-8,3,9-10\"." },
        { "Korean within both limits", pagesRead({ { 1, repeatedTo(korean, 5000) } }), 0, "" },
        { "English of exactly 40000 characters", pagesRead({ { 1, repeatedTo(english, 40000) } }), 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shaped = shapeText(c.result);
        if (c.hint.empty()) {
            EXPECT_EQ(shaped, c.result.text);
            continue;
        }
        size_t note = shaped.rfind("\n\n[Cut at ");
        ASSERT_NE(note, std::string::npos);
        std::string kept = shaped.substr(0, note);
        int64_t characters = icu::graphemeCount(kept);
        EXPECT_TRUE(c.result.text.starts_with(kept));
        if (c.kept > 0) {
            EXPECT_EQ(characters, c.kept);
        } else {
            EXPECT_LT(characters, std::min<int64_t>(icu::graphemeCount(c.result.text), kOutputCharacterLimit));
        }
        EXPECT_EQ(shaped.substr(note), "\n\n[Cut at " + std::to_string(characters) + " characters to fit the client's tool output limit. " + c.hint + "]");
    }
}

}
}
