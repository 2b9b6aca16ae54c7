#include "mcp/TokenEstimate.h"

#include "support/TempFolder.h"
#include "wrap/icu/Graphemes.h"

#include <gtest/gtest.h>
#include <string>

namespace nearkit::mcp {
namespace {

std::string sample(std::string_view name)
{
    return test::readFile(test::dataPath(std::string("mcp/") + std::string(name)));
}

enum class Expect { Whole, CharacterBound, TokenBound };

TEST(KeptForAnswer, StopsAtTheTighterBound)
{
    struct Case {
        const char* name;
        std::string text;
        AnswerBounds bounds;
        Expect expect;
    };
    const std::string korean = sample("korean-prose.txt");
    const std::string english = sample("english-prose.txt");
    const std::string family = "👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦";
    const Case cases[] = {
        { "empty text", "", { 40000, 22000 }, Expect::Whole },
        { "text within both bounds", korean, { 40000, 22000 }, Expect::Whole },
        { "English: the characters are the tighter bound", english, { 300, 200 }, Expect::CharacterBound },
        { "Korean: the tokens are the tighter bound", korean, { 300, 200 }, Expect::TokenBound },
        { "bounds of exactly the text", english, { icu::graphemeCount(english), estimatedTokens(english) }, Expect::Whole },
        { "emoji sequences by characters", family, { 3, 1000 }, Expect::CharacterBound },
        { "emoji sequences by tokens", family, { 1000, 40 }, Expect::TokenBound },
        { "combining marks by tokens", "e\u0301\u0323 e\u0301\u0323 e\u0301\u0323 e\u0301\u0323", { 1000, 10 }, Expect::TokenBound },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t length = icu::graphemeCount(c.text);
        KeptText kept = keptForAnswer(c.text, c.bounds);
        std::string_view keptText = std::string_view(c.text).substr(0, kept.bytes);

        EXPECT_EQ(kept.isWhole, c.expect == Expect::Whole);
        // The kept bytes are exactly the first `characters` characters: no character is split.
        EXPECT_EQ(kept.bytes, icu::prefixOfGraphemes(c.text, kept.characters));
        EXPECT_LE(estimatedTokens(keptText), c.bounds.tokens);
        switch (c.expect) {
        case Expect::Whole:
            EXPECT_EQ(kept.characters, length);
            EXPECT_EQ(kept.bytes, c.text.size());
            break;
        case Expect::CharacterBound:
            EXPECT_EQ(kept.characters, c.bounds.characters);
            break;
        case Expect::TokenBound: {
            EXPECT_LT(kept.characters, std::min(length, c.bounds.characters));
            // The longest prefix within the bound: one character more would exceed it.
            std::string_view oneMore = std::string_view(c.text).substr(0, icu::prefixOfGraphemes(c.text, kept.characters + 1));
            EXPECT_GT(estimatedTokens(oneMore), c.bounds.tokens);
            break;
        }
        }
    }
}

// Counts of the public tokenizer (@anthropic-ai/tokenizer 0.0.4) on texts where a careless
// weight would fall short: the estimate must never be below them.
TEST(EstimatedTokens, NeverBelowThePublicTokenizer)
{
    struct Case {
        const char* name;
        std::string_view text;
        int64_t realTokens;
    };
    const Case cases[] = {
        { "Korean sentence", "할머니는 부엌 창문 앞에 앉아 따뜻한 보리차를 마시며 언덕이 깨어나는 모습을 말없이 바라보곤 하셨다.", 68 },
        { "decomposed Hangul", "\u1112\u1161\u11AB\u1100\u116E\u11A8\u110B\u1165", 4 },
        { "lone jamo", "ㅋㅋㅋㅋㅋ ㅎㅎ", 15 },
        { "Japanese", "祖母はその時間がいちばん好きだった。", 18 },
        { "Chinese", "奶奶最喜欢那个时刻。", 15 },
        { "Greek", "Το πρωί η ομίχλη γεμίζει την κοιλάδα.", 45 },
        { "Thai", "ตอนเช้าหมอกปกคลุมหุบเขา", 40 },
        { "emoji family", "👨‍👩‍👧‍👦", 14 },
        { "flags", "🇰🇷🇺🇸", 12 },
        { "stacked combining marks", "x\u0301\u0302 q\u0323\u0307", 10 },
        { "private-use glyphs", "\uE001\uE042\uE0A7\uF8FF\uE123", 15 },
        { "box drawing", "┌──┬──┐│ab│cd│└──┴──┘", 24 },
        { "numbers", "8214076395 1,234,567.89", 12 },
        { "hash", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", 44 },
        { "indented code", "\n        if (x) {\n            return y;\n        }\n", 13 },
        { "CR LF lines", "one\r\ntwo\r\n\r\nthree", 7 },
        { "fullwidth forms", "ＡＢＣ１２３！", 3 },
        { "halfwidth katakana", "ｶﾀｶﾅ", 5 },
        { "enclosed CJK", "㈜①②", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(estimatedTokens(c.text), c.realTokens);
    }
}

TEST(EstimatedTokens, InvalidUtf8IsEstimatedWithoutReadingPastTheText)
{
    const std::string_view cases[] = { "\xE1\x84", "abc\xF0\x9F", "\x80\x80\x80", "\xFF" };
    for (std::string_view text : cases) {
        EXPECT_GT(estimatedTokens(text), 0);
        EXPECT_TRUE(keptForAnswer(text, { 40000, 22000 }).isWhole);
    }
}

}
}
