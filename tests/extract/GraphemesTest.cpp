#include "wrap/icu/Graphemes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nearkit::icu {
namespace {

std::vector<std::string> clusters(std::string_view text)
{
    std::vector<std::string> out;
    forEachGrapheme(text, [&](std::string_view cluster) {
        out.emplace_back(cluster);
        return true;
    });
    return out;
}

using Clusters = std::vector<std::string>;

// ASCII stretches are walked without the break iterator; the clusters must be the iterator's.
TEST(Graphemes, ClustersAroundAsciiAreTheBreakIteratorsClusters)
{
    struct Case {
        const char* name;
        std::string text;
        Clusters expected;
    };
    const Case cases[] = {
        { "ASCII", "ab c", { "a", "b", " ", "c" } },
        { "CR LF is one", "a\r\nb\r\r\n", { "a", "\r\n", "b", "\r", "\r\n" } },
        { "a mark joins the letter before it", "xye\u0301z", { "x", "y", "e\u0301", "z" } },
        { "a mark right at the start", "\u0301ab", { "\u0301", "a", "b" } },
        { "a prepended mark joins the digit after it", "ab\u06001cd", { "a", "b", "\u06001", "c", "d" } },
        { "CR LF before another character", "a\r\n\u0301b", { "a", "\r\n", "\u0301", "b" } },
        { "conjoining jamo", "x\u1112\u1161\u11ABy", { "x", "\u1112\u1161\u11AB", "y" } },
        { "emoji sequence between letters", "a\U0001F469\u200D\U0001F4BBb", { "a", "\U0001F469\u200D\U0001F4BB", "b" } },
        { "flags", "\U0001F1F0\U0001F1F7\U0001F1FA\U0001F1F8.", { "\U0001F1F0\U0001F1F7", "\U0001F1FA\U0001F1F8", "." } },
        { "Korean text", "한글 ok", { "한", "글", " ", "o", "k" } },
        { "ends with a mark", "ab\u0301", { "a", "b\u0301" } },
        { "one character", "\u00E9", { "\u00E9" } },
        { "nothing", "", {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(clusters(test.text), test.expected);
        EXPECT_EQ(graphemeCount(test.text), static_cast<int64_t>(test.expected.size()));
    }
    EXPECT_EQ(prefixOfGraphemes("ab\u0301cd", 2), 4u);
    EXPECT_EQ(prefixOfGraphemes("a\r\nb", 2), 3u);
}

}
}
