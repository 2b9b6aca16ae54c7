#include "extract/TextDecoding.h"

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

}
}
