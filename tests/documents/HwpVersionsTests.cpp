// Distribution documents and HWP 3 files: the HWP versions read beside plain HWP 5.
#include "documents/Hwp3Reader.h"
#include "documents/HwpDistribution.h"
#include "documents/HwpReader.h"
#include "documents/JohabCharacters.h"
#include "extract/TextExtractor.h"
#include "wrap/zlib/Deflate.h"

#include "support/HwpBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

namespace hwp = test::hwp;
namespace hwp3 = test::hwp3;


TEST(HwpDistribution, ScramblesWithTheRuntimeGenerator)
{
    // rand() seeded with 1 draws 41, 18467, 6334, 26500, …: a run of 0x29 four long, then 0xBE five long.
    auto mask = hwpDistributionMask(1);
    const uint8_t expected[] = { 0x29, 0x29, 0x29, 0x29, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(mask[i], expected[i]) << i;
    EXPECT_NE(mask[9], 0xBE);
}

TEST(HwpDistribution, ReadsTheViewTextOfEveryKeyPlace)
{
    std::vector<std::string> sections { hwp::paragraph(0, "배포용 문서 distribution") + hwp::table(0, { { "이름", "값" } }),
        hwp::paragraph(0, "둘째 구역") };
    const char* expected = "배포용 문서 distribution\n이름\t값\n둘째 구역\n";
    struct Case {
        const char* name;
        uint32_t seed;
        bool compressed;
    };
    const Case cases[] = {
        { "key at the lowest offset, deflated", 0x12345670, true },
        { "key at the highest offset, deflated", 0x0000FFFF, true },
        { "another seed", 0xCAFEBABE, true },
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.file("shared.hwp");
        ASSERT_TRUE(hwp::writeHwp(path, sections, { .compressed = c.compressed, .distribution = true, .distributionSeed = c.seed }));
        auto text = readHwp(test::readFile(path));
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(text->text, expected);
    }
}

TEST(HwpDistribution, DamagedStreamsFailWithoutCrashing)
{
    std::string stream = hwp::viewTextStream(zlib::deflateRaw(hwp::paragraph(0, "text")), 7);
    // A wrong key deciphers to noise that does not inflate; a stream cut inside its record has no key.
    std::string wrongKey = stream;
    wrongKey[4 + hwpDistributionKeyOffset(7)] ^= 1;
    auto deciphered = decryptHwpViewText(wrongKey);
    ASSERT_TRUE(deciphered);
    EXPECT_NE(*deciphered, *decryptHwpViewText(stream));
    auto cut = decryptHwpViewText(stream.substr(0, 100));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, Error::Kind::ViewingOnly);
}

TEST(Johab, EverySyllableComesBack)
{
    for (char32_t syllable = 0xAC00; syllable <= 0xD7A3; ++syllable) {
        auto decoded = johabCharacter(johabOfSyllable(syllable));
        ASSERT_TRUE(std::holds_alternative<char32_t>(decoded)) << uint32_t(syllable);
        ASSERT_EQ(std::get<char32_t>(decoded), syllable);
    }
}

TEST(Hwp3, ReadsTheBodyText)
{
    struct Case {
        const char* name;
        std::vector<std::string> paragraphs;
        const char* text;
    };
    const Case cases[] = {
        { "Korean and English paragraphs", { hwp3::paragraph(hwp3::text("옛 한글 문서")), hwp3::paragraph(hwp3::text("Old file")) },
          "옛 한글 문서\nOld file\n" },
        { "a tab", { hwp3::paragraph(hwp3::text("이름\t값")) }, "이름\t값\n" },
        { "Hanja, a symbol and a lone jamo by their Johab codes; HWP's own codes dropped",
          { hwp3::paragraph(hwp3::code(0xE031) + hwp3::code(0xDCE7) + hwp3::code(0x8841) + hwp3::code(0x3000) + hwp3::text("!")) },
          "伽①ㄱ!\n" },
        { "a table's cells on lines of their own, the paragraph going on after it",
          { hwp3::paragraph(hwp3::text("표 앞") + hwp3::box({ "첫 칸", "둘째 칸" }) + hwp3::text("표 뒤")) },
          "표 앞\n첫 칸\n둘째 칸\n표 뒤\n" },
        { "a footnote left out", { hwp3::paragraph(hwp3::text("본문") + hwp3::footnote("각주 내용") + hwp3::text(" 계속")) },
          "본문 계속\n" },
        { "an empty paragraph", { hwp3::paragraph({}), hwp3::paragraph(hwp3::text("x")) }, "\nx\n" },
    };
    for (const Case& c : cases) {
        for (bool compressed : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", deflated" : ", stored"));
            auto text = readHwp3(hwp3::file(c.paragraphs, { .compressed = compressed }));
            ASSERT_TRUE(text) << text.error().description;
            EXPECT_EQ(*text, c.text);
        }
    }
}

TEST(Hwp3, DamageIsAnErrorNotACrash)
{
    std::string whole = hwp3::file({ hwp3::paragraph(hwp3::text("한글") + hwp3::box({ "칸" })) }, { .compressed = false });
    // Every cut of the body fails cleanly (or, at its very end, still reads), and codes no
    // character has are errors.
    for (size_t size = 30 + 128 + 1008; size < whole.size(); size += 7)
        (void)readHwp3(std::string_view(whole).substr(0, size));
    auto unknown = readHwp3(hwp3::file({ hwp3::paragraph(hwp3::code(3)) }));
    EXPECT_FALSE(unknown);
}

TEST(HwpVersions, AreReadThroughTheTool)
{
    test::TempFolder folder;
    std::string shared = folder.file("배포.hwp");
    ASSERT_TRUE(hwp::writeHwp(shared, { hwp::paragraph(0, "복사 제한 문서") }, { .distribution = true }));
    std::string old = folder.write("옛글.hwp", hwp3::file({ hwp3::paragraph(hwp3::text("한글 97 문서")) }));
    struct Case {
        const char* name;
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        { "distribution", shared, "복사 제한 문서\n" },
        { "HWP 3", old, "한글 97 문서\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = TextExtractor::extract(c.path, std::nullopt, TextExtractor::Ocr::Off, { 40000, 40 });
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(result->text, c.text);
        EXPECT_EQ(result->method, "text");
    }
}

}
}
