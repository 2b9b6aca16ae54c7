#include "pdf/PdfTextReader.h"
#include "base/Text.h"
#include "ocr/OcrPool.h"
#include "pdf/PdfPageText.h"
#include "support/TableFixtures.h"
#include "extract/TextExtractor.h"
#include "wrap/mupdf/PdfDocument.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

using test::PdfBuilder;
using test::PlacedText;

std::string firstPageText(const std::string& pdf)
{
    auto document = mupdf::PdfDocument::openBytes(pdf);
    EXPECT_TRUE(document);
    auto page = document->page(0);
    EXPECT_TRUE(page);
    return pageText(*page);
}

TEST(TextLayerOrder, ReadsTablesRowByRow)
{
    struct Case {
        test::LayoutFixture fixture;
        std::string expected;
    };
    const Case cases[] = {
        { test::statementFixture(),
            "재 무 상 태 표\n\n"
            "제 12 기 2024년 12월 31일 현재\n\n"
            "(단위: 원)\n\n"
            "과목\t주석\t제 12 기\t제 11 기\n"
            "유동자산\t5,630,000\t5,160,000\n"
            "현금및현금성자산\t4\t1,234,567\t1,100,000\n"
            "단기금융상품\t5\t2,000,000\t1,800,000\n"
            "매출채권\t6\t2,085,433\t1,970,000\n"
            "기타포괄손익-공정가치 측정 금융자산\t7\t310,000\t290,000\n"
            "자산총계\t5,630,000\t5,160,000" },
        { test::invoiceFixture(),
            "INVOICE\tInvoice no.\t2024-117\n"
            "Date\t2024-03-05\n"
            "Due\t2024-04-04\n\n"
            "Bill to: Hana Trading Co., 12 Sejong-daero, Seoul\n\n"
            "Description\tQty\tUnit price\tAmount\n"
            "Consulting services, March\t12\t150.00\t1,800.00\n"
            "Travel expenses\t1\t245.50\t245.50\n"
            "Software licence (annual, 5 seats)\t5\t99.00\t495.00\n"
            "Training workshop\t2\t350.00\t700.00\n"
            "Subtotal\t3,240.50\n"
            "VAT 10%\t324.05\n"
            "Total\t3,564.55\n\n"
            "Payment within 30 days to account 123-456-789." },
        { test::timetableFixture(),
            "Line 2 weekday timetable (from 2 January)\n\n"
            "Train\t101\t103\t105\t107\t109\t111\n"
            "Seoul Station\t06:10\t06:40\t07:10\t07:40\t08:10\t08:40\n"
            "Yongsan\t06:14\t06:44\t07:14\t—\t08:14\t08:44\n"
            "Noryangjin\t06:19\t—\t07:19\t07:48\t08:19\t—\n"
            "Yeongdeungpo\t06:23\t06:52\t07:23\t07:52\t08:23\t08:52\n"
            "Suwon\t06:58\t07:27\t07:58\t08:27\t08:58\t09:27" },
        { test::contentsFixture(),
            "Contents\n\n"
            "Preface … iv\n"
            "1 Introduction … 1\n"
            "1.1 Background … 3\n"
            "2 Method … 12\n"
            "Appendix A: Forms … 41\n\n"
            "Signature: ____________________" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture.name);
        std::string text = firstPageText(c.fixture.pdf);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(test::rowsOnOneLine(text, c.fixture.rows), c.fixture.rows.size());
    }
}

TEST(TextLayerOrder, ReadsTwoColumnsColumnByColumn)
{
    std::string text = firstPageText(test::twoColumnFixture().pdf);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The title and byline across the page, the left column, the right one, the page number;
    // the paragraph break of each column stays.
    std::vector<std::string> heads;
    for (const auto& line : lines)
        heads.push_back(line.substr(0, line.find(' ')));
    std::vector<std::string> expected { "Reading", "", "A.", "" };
    for (char column : { 'L', 'R' }) {
        for (int line = 1; line <= 16; ++line) {
            expected.push_back(column + std::to_string(line));
            if (line == 8)
                expected.push_back("");
        }
        expected.push_back("");
    }
    expected.push_back("1");
    EXPECT_EQ(heads, expected) << text;
}

// A run-in heading's bold label drawn after the rest of its line, as some producers draw it:
// the row still reads left to right, in one column and in either column of two.
TEST(TextLayerOrder, ReadsARunInLabelBeforeTheRestOfItsLine)
{
    struct RunIn {
        const char* label;
        const char* rest;
    };
    const RunIn runIns[] = { { "General Terms", "Algorithms, Design" }, { "Keywords", "reading order, layout" }, { "1.", "Introduction" } };
    auto page = [&](bool twoColumns) {
        std::vector<PlacedText> texts;
        std::string expected;
        for (int column = 0; column < (twoColumns ? 2 : 1); ++column) {
            double x = column == 0 ? 50 : 322;
            double baseline = 100;
            for (int line = 1; line <= (twoColumns ? 7 : 1); ++line, baseline += 14) {
                std::string prose = std::string(column == 0 ? "L" : "R") + std::to_string(line) + " the words of a column of prose";
                texts.push_back(PlacedText { x, baseline, prose });
                expected += prose + "\n";
            }
            for (const RunIn& runIn : runIns) {
                // The rest of the line first, then its label at the line's start in the bold font.
                texts.push_back(PlacedText { x + PdfBuilder::textWidth(std::string(runIn.label) + " ", 10), baseline, runIn.rest });
                texts.push_back(PlacedText { x, baseline, runIn.label, 10, false, true });
                expected += std::string(runIn.label) + " " + runIn.rest + "\n";
                baseline += 14;
            }
        }
        PdfBuilder builder;
        builder.addPlacedTextPage(texts);
        return std::pair { builder.build(), expected };
    };
    for (bool twoColumns : { false, true }) {
        SCOPED_TRACE(twoColumns ? "two columns" : "one column");
        auto [pdf, expected] = page(twoColumns);
        std::string text = firstPageText(pdf);
        // Blocks may set rows apart by a blank line; the rows themselves are what counts here.
        std::string rows;
        for (size_t start = 0; start < text.size();) {
            size_t end = std::min(text.find('\n', start), text.size());
            if (end > start)
                rows += text.substr(start, end - start) + "\n";
            start = end + 1;
        }
        EXPECT_EQ(rows, expected) << text;
    }
}

// Prose keeps the text it had when pages were read block by block: lines in order, an empty
// line between blocks, nothing joined or split.
TEST(TextLayerOrder, LeavesProseAsItWas)
{
    PdfBuilder builder;
    builder.addTextPage({ "A first paragraph that runs across most of the page, as prose does,",
        "and carries on over a second line with a comma, a (bracket) and 12.5 %.", "Leaders in prose stay: wait.... and see." });
    std::vector<PlacedText> paragraphs;
    double baseline = 80;
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        for (int line = 0; line < 4; ++line) {
            paragraphs.push_back({ 72, baseline, "Paragraph " + std::to_string(paragraph) + " line " + std::to_string(line)
                    + " of plain running text that fills the measure of the page." });
            baseline += 12;
        }
        baseline += 18;
    }
    builder.addPlacedTextPage(paragraphs);
    builder.addTextPage({ "Heading", "", "Text under a heading, then a short line:", "end." });

    auto document = mupdf::PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    for (int index = 0; index < document->pageCount(); ++index) {
        SCOPED_TRACE(index);
        auto page = document->page(index);
        ASSERT_TRUE(page);
        auto blocks = page->text();
        ASSERT_TRUE(blocks);
        EXPECT_EQ(pageText(*page), trimmed(*blocks, Blank::SpacesAndNewlines));
    }
}

TEST(TextLayerOrder, PutsRightToLeftLinesInReadingOrder)
{
    // Each case: the line in reading order, and as a producer draws it left to right.
    struct Case {
        const char* name;
        std::string logical;
        std::string visual;
    };
    const Case cases[] = {
        { "Hebrew", "שלום עולם", "םלוע םולש" },
        { "Arabic", "مرحبا بالعالم", "ملاعلاب ابحرم" },
        { "Hebrew with a number", "גרסה 2.5 של", "לש 2.5 הסרג" },
        { "Hebrew with brackets", "מחיר (כולל)", "(ללוכ) ריחמ" },
        { "a Hebrew word in English", "The word שלום means peace", "The word םולש means peace" },
        { "English stays as drawn", "Total:  12.50 (net)  ", "Total:  12.50 (net)  " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder builder;
        builder.addPlacedTextPage({ { 72, 100, c.visual } });
        builder.addPlacedTextPage({ { 72, 100, c.logical, 10, true } });
        auto document = mupdf::PdfDocument::openBytes(builder.build());
        ASSERT_TRUE(document);
        EXPECT_EQ(pageText(*document->page(0)), trimmed(c.logical, Blank::SpacesAndNewlines));
        // Drawn glyph by glyph from the right, a right-to-left line is already in reading order.
        if (c.logical != c.visual && c.logical.front() != 'T') {
            EXPECT_EQ(pageText(*document->page(1)), c.logical);
        }
    }
}

TEST(TextLayerOrder, ReadsARightToLeftTableRowFromItsRightEnd)
{
    // A Hebrew statement: labels on the right, amounts on the left; one English row stays as it is.
    PdfBuilder builder;
    builder.addPlacedTextPage({ { 60, 100, "1,234" }, { 400, 100, "לכה ךס" }, { 60, 120, "Total" }, { 400, 120, "5,678" } });
    auto document = mupdf::PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    EXPECT_EQ(pageText(*document->page(0)), "סך הכל\t1,234\nTotal\t5,678");
}

TEST(TextLayerOrder, ReadsATurnedPageAlongItsText)
{
    PdfBuilder builder;
    std::vector<PlacedText> rows { { 60, 100, "Revenue" }, { 400, 100, "1,234" }, { 60, 120, "Cost" }, { 400, 120, "(800)" } };
    for (const char* rotation : { "/Rotate 90", "/Rotate 180", "/Rotate 270" })
        builder.addPlacedTextPage(rows, 612, 792, rotation);
    auto document = mupdf::PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(pageText(*document->page(index)), "Revenue\t1,234\nCost\t(800)");
    }
}

TEST(TextLayerOrder, ExtractorAnswersWithTheOrderedText)
{
    PdfBuilder builder;
    builder.addPlacedTextPage({ { 60, 100, "Total" }, { 400, 100, "3,564.55" } });
    builder.addPlacedTextPage({ { 60, 100, "Chapter 1 ................ 7" } });
    auto document = mupdf::PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    OcrPool pool(1);
    auto result = extractPDF(*document, std::nullopt, Ocr::Off, Budget { 1'000'000, 1000.0 }, {}, pool);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "--- page 1 ---\nTotal\t3,564.55\n\n--- page 2 ---\nChapter 1 … 7");
}

}
}
