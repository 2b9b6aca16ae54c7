#include "text/TextDecoding.h"

#include "base/Text.h"
#include "text/PagedText.h"
#include "wrap/icu/Graphemes.h"
#include "wrap/icu/TextCodec.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace nearkit::TextExtractor {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::optional<DecodedText> expected;
};

TEST(DecodeText, ChoosesTheEncodingInTheDesignedOrder)
{
    std::string longAscii(8191, 'a');
    std::string controls949(3000, '\x80'), controlsUtf8;
    for (char byte : controls949)
        controlsUtf8 += std::string("\xC2") + byte;
    const DecodeCase cases[] = {
        { "plain UTF-8", "Hello, 세계\n", DecodedText { "Hello, 세계\n", "utf-8" } },
        { "empty file is empty UTF-8", "", DecodedText { "", "utf-8" } },
        { "UTF-8 mark is dropped", "\xEF\xBB\xBFnotes", DecodedText { "notes", "utf-8" } },
        { "UTF-8 mark then invalid bytes tries nothing else", "\xEF\xBB\xBF\xB1\xE8", std::nullopt },
        { "UTF-16 LE mark", "\xFF\xFEH\0i\0"s, DecodedText { "Hi", "utf-16" } },
        { "UTF-16 BE mark", "\xFE\xFF\0H\0i"s, DecodedText { "Hi", "utf-16" } },
        { "UTF-16 keeps zero bytes", "\xFF\xFE\0\0A\0"s, DecodedText { "\0A"s, "utf-16" } },
        { "UTF-16 with an odd byte count", "\xFF\xFEH\0i"s, std::nullopt },
        { "UTF-16 with an unpaired surrogate", "\xFF\xFE\x00\xD8H\0"s, std::nullopt },
        { "UTF-16 surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, DecodedText { "😀", "utf-16" } },
        { "zero byte in the first 8192 bytes", longAscii + "\0"s, std::nullopt },
        { "zero byte after 8192 bytes is text", longAscii + "b\0"s, DecodedText { longAscii + "b\0"s, "utf-8" } },
        { "code page 949 is Microsoft's table, not IBM's", "\x81\x41", DecodedText { "갂", "cp949" } },
        { "code page 949 extension with an ASCII trail byte", "\x8C\x63", DecodedText { "똠", "cp949" } },
        { "unassigned code page 949 code falls to windows-1252", "\xFF\xFF", DecodedText { "ÿÿ", "windows-1252" } },
        { "code page 949's byte 0x80 doubles in UTF-8", controls949, DecodedText { controlsUtf8, "cp949" } },
        { "windows-1252 typography", "\x93quoted\x94 \x80", DecodedText { "“quoted” €", "windows-1252" } },
        { "undefined windows-1252 byte 0x81", "a\x81", std::nullopt },
        { "undefined windows-1252 byte 0x8D", "abc\x8D", std::nullopt },
        { "undefined windows-1252 byte 0x9D in Latin text", "caf\xE9\x9D", std::nullopt },
        { "surrogate code encoded as UTF-8 is not UTF-8", "\xED\xA0\x80", DecodedText { "\u00ED\u00A0\u20AC", "windows-1252" } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(decodeText(test.bytes), test.expected);
    }
}

TEST(DecodeText, ReadsTheEncodingFixtures)
{
    struct FixtureCase {
        const char* file;
        const char* text;
        const char* encoding;
    };
    const FixtureCase cases[] = {
        { "korean-cp949.txt", "분기 보고서: 똠방각하\r\n매출은 12% 늘었습니다.\n", "cp949" },
        { "western-1252.txt", "Café — naïve “quoted” €5\n", "windows-1252" },
        { "utf16-le-bom.txt", "Hello, 세계 😀\n", "utf-16" },
        { "utf16-be-bom.txt", "Hello, 세계 😀\n", "utf-16" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        auto decoded = decodeText(test::readFile(test::dataPath(std::string("extract/") + test.file)));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->text, test.text);
        EXPECT_EQ(decoded->encoding, test.encoding);
    }
}

// UTF-8 is checked and its characters classified in one pass of its own: it must accept exactly
// what isValidUtf8 does, here every sequence of up to four bytes at the edges of table 3-7, alone
// and between runs of ASCII.
TEST(DecodeText, ChecksUtf8AsTheValidatorDoes)
{
    const unsigned char edges[] = { 0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
        0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF };
    const size_t count = std::size(edges);
    for (size_t length = 1, combinations = count; length <= 4; ++length, combinations *= count) {
        for (size_t index = 0; index < combinations; ++index) {
            std::string bytes;
            for (size_t k = 0, rest = index; k < length; ++k, rest /= count)
                bytes += static_cast<char>(edges[rest % count]);
            for (const std::string& text : { bytes, "ASCII run " + bytes + " ASCII run" }) {
                bool checked = icu::checkUtf8(text) != icu::Decoded::Invalid;
                ASSERT_EQ(checked, isValidUtf8(text)) << testing::PrintToString(text);
            }
        }
    }

    struct Case {
        const char* name;
        std::string text;
        icu::Decoded expected;
    };
    const Case cases[] = {
        { "nothing", "", icu::Decoded::StandingAlone },
        { "Korean, English and CR LF", "분기 보고서: Revenue grew.\r\n", icu::Decoded::StandingAlone },
        { "a combining mark", "cafe\u0301", icu::Decoded::Text },
        { "an emoji beyond the plane", "ok \U0001F600", icu::Decoded::Text },
        { "a cut sequence", "ok \xED\x95", icu::Decoded::Invalid },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(icu::checkUtf8(c.text), c.expected);
    }
}

TEST(LooksLikeText, ForgivesOnlyACharacterCutAtTheEnd)
{
    std::string sample(4094, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    };
    const Case cases[] = {
        { "empty", "", false },
        { "UTF-8 text", "plain words, 한국어", true },
        { "zero byte", "text\0more"s, false },
        { "three-byte character cut after two bytes", sample + "\xED\x95", true },
        { "four-byte character cut after three bytes", sample.substr(1) + "\xF0\x9F\x98", true },
        { "invalid byte in the middle", "abc\xFF" + sample, false },
        { "four invalid bytes at the end", sample + "\xFF\xFF\xFF\xFF", false },
        { "three invalid bytes at the end", sample + "\xFF\xFF\xFF", true },
        { "a lone cut byte leaves the empty text", "\xC3", true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(looksLikeTextBytes(test.bytes), test.expected);
    }
}

TEST(LooksLikeText, ReadsOnlyTheStartOfAFileAndNeverWaitsOnOtherKinds)
{
    test::TempFolder folder;
    std::string text = folder.write("data.bin", std::string(4096, 'x') + "\0"s);
    EXPECT_TRUE(looksLikeText(text));   // the zero byte lies beyond the sample
    std::string binary = folder.write("image.raw", "x\0"s);
    EXPECT_FALSE(looksLikeText(binary));
    std::string fifo = folder.file("pipe.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(looksLikeText(fifo));
    EXPECT_FALSE(looksLikeText(std::string("/dev/zero")));
    EXPECT_FALSE(looksLikeText(folder.file("missing.bin")));
}

}
}

namespace nearkit::TextExtractor {
namespace {

// Files are decoded a block at a time: a character cut by a block's end is whole in the text.
TEST(DecodeText, KeepsCharactersCutByABlockBoundaryWhole)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        const char* encoding;
    };
    std::string korean949, koreanUtf8;
    for (int k = 0; k < 600'000; ++k) {
        korean949 += "\xB0\xA1";   // 가
        koreanUtf8 += "\xEA\xB0\x80";
    }
    const Case cases[] = {
        { "code page 949, a pair across the first megabyte", "a" + korean949, "a" + koreanUtf8, "cp949" },
        { "UTF-8, three bytes across it", "ab" + koreanUtf8, "ab" + koreanUtf8, "utf-8" },
        { "code page 949 ending on a lone lead byte", "a" + korean949 + "\xB0", "", "windows-1252" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decodeText(c.bytes);
        if (std::string_view(c.encoding) == "windows-1252") {
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->encoding, "windows-1252");   // not code page 949: its last character is cut
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->encoding, c.encoding);
        EXPECT_TRUE(decoded->text == c.text);
    }
}

std::string utf16le(std::string_view utf8)
{
    std::string out;
    auto unit = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = nextCodePoint(utf8, at);
        if (c < 0x10000) {
            unit(c);
            continue;
        }
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return out;
}

// Decoders vouch for the blocks whose characters all stand alone, so that their pages are counted
// without the break iterator, and a block may end anywhere: inside CR LF, before a mark or a final
// jamo, inside an emoji sequence or a code page 949 pair. Each case puts such a seam at the end of
// the file's first block, as the 4000th character of a page, where a count that went wrong would
// move the page's end; the pages must be those of the same text handed over whole.
TEST(DecodeText, PagesOfADecodedFileAreThoseOfItsText)
{
    constexpr size_t kBlock = size_t(1) << 20;   // the decoder's
    struct Case {
        const char* name;
        const char* encoding;
        std::string seam;                  // text, its first character ending a page
        std::string before, after;         // its bytes, cut at the block's end
    };
    auto utf16Seam = [](const char* name, std::string before, std::string after) {
        return Case { name, "utf-16", before + after, utf16le(before), utf16le(after) };
    };
    const Case cases[] = {
        utf16Seam("UTF-16: a mark after a block's last letter", "e", "\u0301"),
        utf16Seam("UTF-16: CR LF cut by a block's end", "\r", "\n"),
        utf16Seam("UTF-16: a final jamo after a block's last syllable", "가", "\u11A8"),
        utf16Seam("UTF-16: an emoji sequence cut after its joiner", "\U0001F469\u200D", "\U0001F4BB"),
        utf16Seam("UTF-16: U+FFFD before Korean", "\uFFFD", "한"),
        { "code page 949: CR LF cut by a block's end", "cp949", "\r\n가", "\r", "\n\xB0\xA1" },
        { "code page 949: a pair cut by a block's end", "cp949", "가", "\xB0", "\xA1" },
        { "windows-1252: CR LF cut by a block's end", "windows-1252", "\r\nÿ", "\r", "\n\xFF" },
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool utf16 = std::string_view(c.encoding) == "utf-16";
        std::string bom = utf16 ? "\xFF\xFE" : "";
        // ASCII and CR LF before the seam, pages of 4000 characters each: CR LFs at the start of
        // the first two pages tune the count so that the seam's first character is a page's last.
        size_t units = (kBlock - bom.size() - c.before.size()) / (utf16 ? 2 : 1);
        size_t pairs = (units + 1) % kPageCharacters;
        size_t firstPairs = std::min<size_t>(pairs, 3000);
        std::string filler;
        for (size_t k = 0; k < pairs; ++k)
            filler += k == firstPairs ? std::string(kPageCharacters - firstPairs, 'a') + "\r\n" : "\r\n";
        filler.append(units - filler.size(), 'a');
        std::string rest(6000, 'b');
        std::string bytes = bom + (utf16 ? utf16le(filler) : filler) + c.before + c.after + (utf16 ? utf16le(rest) : rest);
        ASSERT_EQ(bom.size() + (utf16 ? 2 : 1) * filler.size() + c.before.size(), kBlock);
        std::string path = folder.write("seam.txt", bytes);

        std::string text = filler + c.seam + rest;
        PagedText whole(std::nullopt, { INT64_MAX, 40.0 });
        whole.append(text);
        auto expected = whole.finish("text");
        ASSERT_TRUE(expected);
        PagedText decoded(std::nullopt, { INT64_MAX, 40.0 });
        EXPECT_EQ(decodeTextFile(path, decoded), c.encoding);
        auto result = decoded.finish("text");
        ASSERT_TRUE(result);
        EXPECT_TRUE(*result == *expected);

        // The seam's first character did end a page.
        size_t seamEnd = filler.size() + icu::prefixOfGraphemes(c.seam, 1);
        size_t pageEnd = 0;
        bool found = false;
        for (size_t k = 0; k + 1 < result->spans.size() && !found; ++k) {
            pageEnd += result->spans[k + 1].start - 2 - result->spans[k].textStart;
            found = pageEnd == seamEnd;
        }
        EXPECT_TRUE(found);
    }
}

}
}
