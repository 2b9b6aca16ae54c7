#include "wrap/icu/Graphemes.h"

#include "base/Text.h"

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

// Counting without the break iterator trusts standsAlone: each code point it names must break
// from every neighbour that stands alone too, as the break iterator sees it. The neighbours are one
// of each kind that a joining rule could name: ASCII, controls, CR and LF, precomposed Hangul with
// and without a final, an Indic consonant, a Thai letter, a pictograph, U+FFFD and an ideograph.
TEST(Graphemes, CodePointsThatStandAloneBreakFromEachOtherAsTheBreakIteratorSays)
{
    const char32_t neighbours[] = { 'a', '\r', '\n', '\t', 0xAD, 0xAC00, 0xAC01, 0x0915, 0x0E01, 0xA9, 0xFFFD, 0x4E00, 0x3131 };
    int64_t alone = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == '\r' || c == '\n' || !standsAlone(c))
            continue;
        ++alone;
        std::string text;   // c n1 c n2 … c c: each neighbour on both sides, and c beside itself
        appendUtf8(text, c);
        for (char32_t neighbour : neighbours) {
            appendUtf8(text, neighbour);
            appendUtf8(text, c);
        }
        appendUtf8(text, c);
        size_t clusters = 0;
        forEachGrapheme(text, [&](std::string_view) { return ++clusters, true; });
        ASSERT_EQ(clusters, std::size(neighbours) * 2 + 2) << "U+" << std::hex << static_cast<uint32_t>(c);
    }
    EXPECT_GT(alone, 50000);   // ICU's property was there to read

    struct Case {
        const char* name;
        char32_t codePoint;
        bool alone;
    };
    const Case cases[] = {
        { "Hangul syllable", 0xD55C, true }, { "ideograph", 0x6F22, true }, { "compatibility jamo", 0x3131, true },
        { "Cyrillic", 0x0416, true }, { "euro sign", 0x20AC, true },
        { "combining accent", 0x0301, false }, { "leading jamo", 0x1100, false }, { "vowel jamo", 0x1161, false },
        { "trailing jamo", 0x11A8, false }, { "zero-width joiner", 0x200D, false }, { "Thai sara am", 0x0E33, false },
        { "Arabic number sign, prepended", 0x0600, false }, { "regional indicator", 0x1F1F0, false }, { "emoji", 0x1F600, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standsAlone(c.codePoint), c.alone);
    }
}

// The scan of text that stands alone finds the same ends as the break iterator, in one go or
// resumed as the text grows a piece at a time, whatever the pieces.
TEST(Graphemes, ScanOfLoneTextEndsWhereTheClustersDo)
{
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += "분기 " + std::to_string(line) + ": Revenue ☆ 漢字\r\n" + std::string(static_cast<size_t>(line % 7), '\r') + "\n";
    const int64_t total = graphemeCount(text);
    for (int64_t count : { int64_t(0), int64_t(1), int64_t(2), int64_t(63), int64_t(64), int64_t(65), int64_t(500), total - 1, total, total + 1 }) {
        SCOPED_TRACE(count);
        size_t expected = count < total ? prefixOfGraphemes(text, count) : text.size();
        ClusterScan whole;
        scanLoneClusters(text, whole, count);
        EXPECT_EQ(whole.bytes, expected);
        EXPECT_EQ(whole.clusters, std::min(count, total));
        for (size_t piece : { 1, 2, 5, 64, 100 }) {
            ClusterScan resumed;
            for (size_t end = 0; end < text.size();) {
                end = std::min(text.size(), end + piece);
                while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                    ++end;
                scanLoneClusters(std::string_view(text).substr(0, end), resumed, count);
            }
            EXPECT_EQ(resumed.bytes, expected) << "pieces of " << piece;
            EXPECT_EQ(resumed.clusters, whole.clusters) << "pieces of " << piece;
        }
    }
}

}
}
