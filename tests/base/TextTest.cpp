/*
 * Tests the text helpers: trimming by white-space set, UTF-8 repair and validation, strict decimal
 * parsing into int64_t, and grapheme counts and prefixes through the icu wrapper.
 */
#include "base/Text.h"
#include "wrap/icu/Graphemes.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

TEST(Text, TrimsEachWhiteSpaceSetAndNothingElse)
{
    struct Case {
        const char* name;
        std::string text;
        Blank set;
        std::string expected;
    } cases[] = {
        { "spaces and tabs", " \t a b \t ", Blank::SpacesAndTabs, "a b" },
        { "no-break and ideographic spaces", "\u00A0\u3000x\u2009", Blank::SpacesAndTabs, "x" },
        { "line breaks stay for SpacesAndTabs", "\nx\n", Blank::SpacesAndTabs, "\nx\n" },
        { "line breaks go for SpacesAndNewlines", "\r\n\u0085x\u2028\v\f", Blank::SpacesAndNewlines, "x" },
        { "zero-width space is not white space", "\u200Bx", Blank::SpacesAndNewlines, "\u200Bx" },
        { "only blanks", " \t\u3000", Blank::SpacesAndTabs, "" },
        { "Korean untouched", " 보고서 ", Blank::SpacesAndTabs, "보고서" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmed(c.text, c.set), c.expected);
        // isBlank must agree with trimming leaving nothing, for either set.
        EXPECT_EQ(isBlank(c.text, c.set), c.expected.empty());
    }
}

TEST(Text, ReplacesEachMaximalInvalidSubsequenceWithOneReplacementCharacter)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        { "valid stays", "a\u00E9\u4E2D\U0001F600", "a\u00E9\u4E2D\U0001F600" },
        { "lone continuation", "a\x80z", "a\uFFFDz" },
        { "truncated three-byte sequence is one subpart", "\xE4\xB8z", "\uFFFDz" },
        { "overlong encoding", "\xC0\xAF", "\uFFFD\uFFFD" },
        { "surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "truncated at the end", "ok\xF0\x9F\x98", "ok\uFFFD" },
    };
    // Each maximal invalid subpart becomes one U+FFFD. E4 B8 is a valid but cut-short start of a
    // three-byte sequence, so it gives one. C0, an ED followed by A0, and F4 followed by 90 break
    // at their first byte, so they give one per byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repairedUtf8(c.bytes), c.expected);
        // A text counts as valid exactly when repairing it changes nothing.
        EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.expected);
    }
}

TEST(Text, ParsesDecimalsWithinSigned64Bits)
{
    struct Case {
        const char* text;
        Sign sign;
        std::optional<int64_t> expected;
    } cases[] = {
        { "42", Sign::PlusOrMinus, 42 },
        { "+7", Sign::PlusOrMinus, 7 },
        { "-3", Sign::PlusOrMinus, -3 },
        { "-3", Sign::PlusOnly, std::nullopt },
        { "007", Sign::PlusOnly, 7 },
        { "9223372036854775807", Sign::PlusOrMinus, INT64_MAX },
        { "9223372036854775808", Sign::PlusOrMinus, std::nullopt },
        { "-9223372036854775808", Sign::PlusOrMinus, INT64_MIN },
        { "", Sign::PlusOrMinus, std::nullopt },
        { "+", Sign::PlusOrMinus, std::nullopt },
        { "1 2", Sign::PlusOrMinus, std::nullopt },
        { "\u0661", Sign::PlusOrMinus, std::nullopt },   // Arabic-Indic one is not an ASCII digit
        { "5.9", Sign::PlusOrMinus, std::nullopt },
    };
    // Both 64-bit limits are accepted and one past the maximum is refused. PlusOnly refuses a
    // minus but allows leading zeros. An empty text, a lone sign, an inner space, a non-ASCII
    // digit and a decimal point are all refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimal(c.text, c.sign), c.expected);
    }
}

TEST(Graphemes, CountsUserPerceivedCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        int64_t count;
    } cases[] = {
        { "empty", "", 0 },
        { "ASCII", "abc", 3 },
        { "combining mark", "e\u0301", 1 },
        { "precomposed Hangul", "한국어", 3 },
        { "conjoining jamo", "\u1100\u1161\u11A8", 1 },
        { "emoji ZWJ sequence", "\U0001F469\u200D\U0001F4BB", 1 },
        { "CRLF is one", "\r\n", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(icu::graphemeCount(c.text), c.count);
    }
    // prefixOfGraphemes returns a byte length. The first two graphemes of e, U+0301 and x span 1 +
    // 2 + 1 = 4 bytes. Asking for more graphemes than exist gives the whole length.
    EXPECT_EQ(icu::prefixOfGraphemes("e\u0301xyz", 2), std::string("e\u0301x").size());
    EXPECT_EQ(icu::prefixOfGraphemes("ab", 5), 2u);
}

}
}
