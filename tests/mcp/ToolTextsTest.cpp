#include "mcp/ToolTexts.h"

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
    TextExtractor::Result result { "e\xCC\x81" "ab", "pdf-text", 12, { 1, 2, 3 }, {} };   // é as e + combining accent: 3 characters
    auto start = SteadyClock::now();
    EXPECT_EQ(extractionHeader(result, start, start + std::chrono::milliseconds(440)), "[pdf-text, pages 1-3 of 12, 3 characters, 0.4 s]");
    result.pages = {};
    EXPECT_EQ(extractionHeader(result, start, start + std::chrono::seconds(12)), "[pdf-text, pages - of 12, 3 characters, 12.0 s]");
}

std::string markedPages(int64_t first, int64_t last, size_t charactersEach)
{
    std::string text;
    for (int64_t page = first; page <= last; ++page)
        text += (text.empty() ? "" : "\n\n") + ("--- page " + std::to_string(page) + " ---\n") + std::string(charactersEach, 'x');
    return text;
}

TEST(ToolTexts, CutsAtTheLimitAndNamesThePagesToReadNext)
{
    const std::string cutNote = "\n\n[Cut at 40000 characters to fit the client's tool output limit. ";
    struct Case {
        const char* name;
        std::string text;
        Pages pages, unread;
        std::string ending;   // what follows the kept text; empty: the text comes back unchanged
    };
    const Case cases[] = {
        { "exactly at the limit", std::string(40000, 'a'), { 1 }, {}, "" },
        { "one over, no markers, digits first", "12" + std::string(39999, '3'), { 1 }, {}, cutNote + "Ask for a smaller page range.]" },
        { "cut inside page 7 of 5-9 with 10-12 unread", markedPages(5, 9, 15000), { 5, 6, 7, 8, 9 }, { 10, 11, 12 },
            cutNote + "Read the rest with pages \"7-12\".]" },
        { "stopped early", "text", { 1, 2 }, { 8, 9, 10, 15 },
            "\n\n[Stopped early so the answer arrives before the client's time limit. Read the rest with pages \"8-10,15\".]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shaped = shapeText(c.text, c.pages, c.unread);
        if (c.ending.empty()) {
            EXPECT_EQ(shaped, c.text);
            continue;
        }
        ASSERT_TRUE(shaped.ends_with(c.ending)) << shaped.substr(shaped.size() - std::min<size_t>(shaped.size(), 200));
        std::string kept = shaped.substr(0, shaped.size() - c.ending.size());
        EXPECT_TRUE(c.text.starts_with(kept));
        if (kept.size() < c.text.size()) {
            EXPECT_EQ(kept.size(), 40000u);   // all ASCII here: one byte a character
        }
    }
}

TEST(ToolTexts, NeverSplitsACharacterWhenCutting)
{
    std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";   // one emoji sequence
    std::string text;
    for (int k = 0; k < 40001; ++k)
        text += family;
    std::string shaped = shapeText(text, Pages { 1 }, Pages {});
    EXPECT_EQ(shaped.find("\n\n[Cut at"), family.size() * 40000);
}

}
}
