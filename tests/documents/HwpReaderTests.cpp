#include "documents/HwpReader.h"
#include "text/PlainText.h"
#include "extract/TextExtractor.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/zlib/Deflate.h"

#include "support/HwpBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

namespace hwp = test::hwp;

Result<std::string> sectionText(const std::string& records)
{
    PlainText text;
    TRY(hwpSectionText(records, text));
    return text.take();
}

TEST(HwpSectionText, TurnsRecordsIntoText)
{
    struct Case {
        const char* name;
        std::string records;
        const char* text;
    };
    const Case cases[] = {
        { "Korean and English paragraphs", hwp::paragraph(0, "한글 문서") + hwp::paragraph(0, "Plain English"),
          "한글 문서\nPlain English\n" },
        { "tabs and line breaks", hwp::paragraph(0, "name\tvalue\nnext line"), "name\tvalue\nnext line\n" },
        { "characters beyond the basic plane", hwp::paragraph(0, "smile 😀"), "smile 😀\n" },
        { "an empty paragraph is an empty line", hwp::paragraph(0, "") + hwp::paragraph(0, "x"), "\nx\n" },
        { "a table: cells by tabs, rows by lines, no line for its anchor",
          hwp::paragraph(0, "before") + hwp::table(0, { { "Region", "매출" }, { "Seoul", "12.50" } }) + hwp::paragraph(0, "after"),
          "before\nRegion\t매출\nSeoul\t12.50\nafter\n" },
        { "rows of different widths keep the table's width", hwp::table(0, { { "wide" }, { "a", "b" } }), "wide\t\na\tb\n" },
        { "an empty cell keeps its place", hwp::table(0, { { "a", "", "c" } }), "a\t\tc\n" },
        { "headers and footers are left out, a note is kept",
          hwp::control(0, "head", "page header") + hwp::paragraph(0, "body") + hwp::control(0, "fn  ", "a footnote")
              + hwp::paragraph(0, "more"),
          "body\n[1]\nmore\n\n[1] a footnote\n" },
        { "a record over 4094 bytes uses the long size", hwp::paragraph(0, std::string(5000, 'x')),
          nullptr },
        { "no records", "", "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = sectionText(test.records);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.text ? std::string(test.text) : std::string(5000, 'x') + "\n");
    }
}

TEST(HwpSectionText, ReadsNestedTablesWithoutLosingTheOuterRow)
{
    // The inner table's records sit two levels below the outer cell's paragraph.
    std::string inner = hwp::table(2, { { "i1", "i2" } });
    std::string outer = hwp::table(0, { { "left", "right" } });
    // Put the inner table right after the first cell's paragraph.
    std::string firstCellParagraph = hwp::paragraph(2, "left");
    size_t at = outer.find(firstCellParagraph);
    ASSERT_NE(at, std::string::npos);
    outer.insert(at + firstCellParagraph.size(), inner);
    auto text = sectionText(outer);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "left i1 i2\tright\n");   // the inner table is its cell's text, on the outer row
}

TEST(HwpSectionText, ReadsATableCaptionAsAParagraphBeforeItsCells)
{
    std::string records = hwp::table(0, { { "a", "b" } });
    // The caption's list and paragraph sit between the control header and the table record.
    size_t tableRecord = records.find(hwp::record(hwp::kTable, 2, "").substr(0, 2));
    ASSERT_NE(tableRecord, std::string::npos);
    std::string caption = hwp::record(hwp::kListHeader, 2, std::string(8, '\0')) + hwp::paragraph(2, "Table 1. Sales");
    records.insert(tableRecord, caption);
    auto text = sectionText(records);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Table 1. Sales\na\tb\n");
}

TEST(HwpSectionText, RefusesRecordsThatRunPastTheSection)
{
    std::string good = hwp::paragraph(0, "text");
    const std::string cases[] = {
        good.substr(0, good.size() - 1),                 // payload cut short
        good + "\x43\x04",                               // header cut short
        good + std::string("\x43\x04\xF0\xFF\x10\x00\x00\x00", 8),   // a long size beyond the end
    };
    for (const auto& records : cases)
        EXPECT_FALSE(sectionText(records));
}

TEST(HwpSectionText, SurvivesHostileLevels)
{
    // A thousand tables each a level deeper, never closed, and controls cut short.
    std::string records;
    for (uint32_t level = 0; level < 1000; ++level)
        records += hwp::table(level, { { "x" } }).substr(0, 60);
    records += hwp::record(hwp::kParagraphText, 3, std::string("\x0B\x00", 2));
    records += hwp::record(hwp::kTable, 1, "short");
    records += hwp::record(hwp::kControlHeader, 0, "tb");
    // Only finishing without a crash matters here; what text comes out of such records does not.
    (void)sectionText(records);
}

class HwpFile : public testing::Test {
protected:
    std::string write(const char* name, const std::vector<std::string>& sections, const hwp::FileOptions& options = {})
    {
        std::string path = folder.file(name);
        EXPECT_TRUE(hwp::writeHwp(path, sections, options));
        return path;
    }

    test::TempFolder folder;
};

TEST_F(HwpFile, ReadsEverySectionCompressedOrNot)
{
    std::vector<std::string> sections { hwp::paragraph(0, "첫 구역 first section"),
        hwp::table(0, { { "Region", "매출" }, { "Seoul", "12.50" } }) + hwp::paragraph(0, "second section") };
    const char* expected = "첫 구역 first section\nRegion\t매출\nSeoul\t12.50\nsecond section\n";
    for (bool compressed : { true, false }) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        std::string path = write(compressed ? "z.hwp" : "plain.hwp", sections, { .compressed = compressed });
        auto text = readHwp(test::readFile(path));
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(text->text, expected);
    }
}

TEST_F(HwpFile, AnswersLockedOldAndBrokenFilesThroughTheTool)
{
    std::vector<std::string> body { hwp::paragraph(0, "secret") };
    std::string uncompressedNamedCompressed = folder.file("mislabeled.hwp");
    ASSERT_TRUE(gsf::writeCompoundFile(uncompressedNamedCompressed,
        { { "FileHeader", hwp::fileHeader({}) }, { "BodyText/Section0", body[0] } }));
    std::string bomb = folder.file("bomb.hwp");
    ASSERT_TRUE(gsf::writeCompoundFile(bomb,
        { { "FileHeader", hwp::fileHeader({}) }, { "BodyText/Section0", zlib::deflateRaw(std::string(257u << 20, '\0')) } }));
    std::string distributionWithoutKey = folder.file("keyless.hwp");
    ASSERT_TRUE(gsf::writeCompoundFile(distributionWithoutKey,
        { { "FileHeader", hwp::fileHeader({ .compressed = false, .distribution = true }) }, { "ViewText/Section0", body[0] } }));
    struct Case {
        const char* name;
        std::string path;
        std::string sentence;
    };
    const Case cases[] = {
        { "password", write("locked.hwp", body, { .passwordProtected = true }),
          "This HWP document is password-protected, so its text cannot be read: " },
        { "distribution and password", write("both.hwp", body, { .passwordProtected = true, .distribution = true }),
          "This HWP document is password-protected, so its text cannot be read: " },
        { "distribution without its key", distributionWithoutKey,
          "This HWP document is a distribution document, whose text is encrypted, so it cannot be read: " },
        { "HWP 3 cut short", folder.write("old.hwp", std::string("HWP Document File V3.00 \x1A\x01\x02\x03\x04\x05", 30) + "body"),
          "Could not open the file: " },
        { "HWP 3 with a password", folder.write("locked3.hwp", test::hwp3::file({}, { .passwordProtected = true })),
          "This HWP document is password-protected, so its text cannot be read: " },
        { "HWP 2", folder.write("older.hwp", "HWP Document File V2.10 \x1A\x01\x02\x03\x04\x05"), "Unsupported file type .hwp." },
        { "version 4 header in a compound file", write("four.hwp", body, { .version = 0x04000000 }), "Unsupported file type .hwp." },
        { "no body text", write("empty.hwp", {}), "Could not open the file: " },
        { "raw records where deflate was promised", uncompressedNamedCompressed, "Could not open the file: " },
        { "a section inflating past the cap", bomb, "Could not open the file: " },
        { "not a compound file", folder.write("text.hwp", "just words"), "Could not open the file: " },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto result = TextExtractor::extract(test.path, std::nullopt, TextExtractor::Ocr::Off, { 40000, 40 });
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().description.starts_with(test.sentence)) << result.error().description;
    }
}

TEST_F(HwpFile, IsReadThroughTheTool)
{
    std::string path = write("Report.HWP", { hwp::paragraph(0, "보고서 report") });
    auto result = TextExtractor::extract(path, std::string("nonsense"), TextExtractor::Ocr::Off, { 40000, 40 });
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(result->text, "보고서 report\n");
    EXPECT_EQ(result->method, "text");
}

}
}
