#include "pdf/PdfTextReader.h"
#include "ocr/OcrPool.h"
#include "support/PdfFixtures.h"
#include "extract/TextExtractor.h"

namespace nearkit::TextExtractor {
namespace {

using test::PdfBuilder;

constexpr Budget kGenerous { 1'000'000, 1000.0 };

mupdf::PdfDocument documentOf(const PdfBuilder& builder)
{
    auto document = mupdf::PdfDocument::openBytes(builder.build());
    EXPECT_TRUE(document);
    return std::move(document).value();
}

// Each test recognises on a pool of its own, so that its engines end with the test.
nearkit::Result<Result> read(const PdfBuilder& builder, std::optional<std::string> pages, Budget budget = kGenerous,
    Ocr ocr = Ocr::Allowed)
{
    OcrPool pool(2);
    return extractPDF(documentOf(builder), pages, ocr, budget, {}, pool);
}

// Lines of 76 characters: `lineCount` lines make a page of 77 × lineCount − 1 characters
// (13 lines: exactly 1000), all within the page's width.
std::vector<std::string> pageLines(int page, int lineCount)
{
    std::vector<std::string> lines;
    for (int line = 0; line < lineCount; ++line) {
        std::string start = "Page " + std::to_string(page) + " ";
        lines.push_back(start + test::lettersOf(76 - start.size()));
    }
    return lines;
}

std::string pageText(int page, int lineCount = 1)
{
    std::string text;
    for (const auto& line : pageLines(page, lineCount))
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

PdfBuilder textPages(int count, int lineCount = 1)
{
    PdfBuilder builder;
    for (int page = 1; page <= count; ++page)
        builder.addTextPage(pageLines(page, lineCount));
    return builder;
}

TEST(ExtractPDF, SelectsMarksAndSeparatesPages)
{
    PdfBuilder three = textPages(3);
    struct Case {
        const char* name;
        std::optional<std::string> pages;
        std::string text;
        std::vector<int64_t> read;
    };
    const Case cases[] = {
        { "all pages", std::nullopt,
            "--- page 1 ---\n" + pageText(1) + "\n\n--- page 2 ---\n" + pageText(2) + "\n\n--- page 3 ---\n" + pageText(3), { 1, 2, 3 } },
        { "blank text reads every page", "   ", "--- page 1 ---\n" + pageText(1) + "\n\n--- page 2 ---\n" + pageText(2) + "\n\n--- page 3 ---\n" + pageText(3), { 1, 2, 3 } },
        { "one page has no marker", "2", pageText(2), { 2 } },
        { "selection order", "3,1", "--- page 3 ---\n" + pageText(3) + "\n\n--- page 1 ---\n" + pageText(1), { 3, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = read(three, c.pages);
        ASSERT_TRUE(result) << result.error().description;
        EXPECT_EQ(std::tie(result->text, result->method, result->pageCount, result->pages, result->unread),
            std::make_tuple(c.text, "pdf-text", int64_t(3), c.read, std::vector<int64_t> {}));
        // Each span finds its page's marker and text by offset alone.
        ASSERT_EQ(result->spans.size(), c.read.size());
        for (size_t k = 0; k < c.read.size(); ++k) {
            const PageSpan& span = result->spans[k];
            std::string marker = c.read.size() > 1 ? "--- page " + std::to_string(c.read[k]) + " ---\n" : "";
            EXPECT_EQ(result->text.substr(span.start, span.textStart - span.start), marker);
            EXPECT_EQ(result->text.substr(span.textStart, pageText(static_cast<int>(c.read[k])).size()), pageText(static_cast<int>(c.read[k])));
        }
    }

    auto bad = read(three, "3-1");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().description, "Bad page range \"3-1\".");

    auto single = read(textPages(1), std::nullopt);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->text, pageText(1));
}

TEST(ExtractPDF, AZeroPageDocumentReadsNothing)
{
    PdfBuilder empty;
    auto result = read(empty, std::nullopt);
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(*result, (Result { "", "pdf-text", 0, {}, {}, {} }));
}

TEST(ExtractPDF, StopsOnTheBudgetAfterAFinishedPage)
{
    PdfBuilder hundred = textPages(100, 13);   // 1000 characters a page
    struct Case {
        const char* name;
        std::optional<std::string> pages;
        Budget budget;
        int64_t lastRead;
        std::vector<int64_t> unread;
    };
    std::vector<int64_t> rest;
    for (int64_t page = 41; page <= 100; ++page)
        rest.push_back(page);
    const Case cases[] = {
        { "character budget", std::nullopt, { 40000, 1000.0 }, 40, rest },
        { "budget reached on the last selected page", "1-40", { 40000, 1000.0 }, 40, {} },
        { "one character over the page", "1-3", { 1001, 1000.0 }, 2, { 3 } },
        { "time budget already spent", "5-9", { 1'000'000, 0.0 }, 5, { 6, 7, 8, 9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = read(hundred, c.pages, c.budget);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->pages.back(), c.lastRead);
        EXPECT_EQ(result->unread, c.unread);
    }
}

TEST(ExtractPDF, CancellationBeforeAPageDropsEverything)
{
    PdfBuilder five = textPages(5);
    std::stop_source stop;
    stop.request_stop();
    OcrPool pool(1);
    auto result = extractPDF(documentOf(five), std::nullopt, Ocr::Allowed, kGenerous, stop.get_token(), pool);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
}

TEST(ExtractPDF, RecognisesOnlyNearlyEmptyPages)
{
    PdfBuilder builder;
    builder.addTextPage({ test::lettersOf(19, 'x') }, 300, 100);    // 19 characters: nearly empty, recognised
    builder.addTextPage({ test::lettersOf(20, 'y') }, 300, 100);    // exactly 20: kept as it is
    test::addScannedPage(builder, { "Quarterly report" });
    builder.addPage("", "0 0 200 200");                   // nothing at all
    auto result = read(builder, std::nullopt);
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(result->method, "pdf-text+ocr");
    EXPECT_EQ(result->pages, (std::vector<int64_t> { 1, 2, 3, 4 }));
    EXPECT_NE(result->text.find("--- page 2 ---\n" + test::lettersOf(20, 'y') + "\n\n--- page 3 ---\n"), std::string::npos);
    EXPECT_NE(result->text.find("Quarterly"), std::string::npos) << result->text;
    EXPECT_NE(result->text.find("report"), std::string::npos);
    EXPECT_EQ(result->text.find(test::lettersOf(19, 'x')), std::string::npos);   // the 19-character layer was replaced
    EXPECT_TRUE(result->text.ends_with("--- page 4 ---\n"));

    auto withoutOcr = read(builder, std::nullopt, kGenerous, Ocr::Off);
    ASSERT_TRUE(withoutOcr);
    EXPECT_EQ(withoutOcr->method, "pdf-text");
    EXPECT_NE(withoutOcr->text.find(test::lettersOf(19, 'x')), std::string::npos);
}

// Lower-case words only: the font without a Unicode map draws nothing else.
std::vector<std::string> wordLines(int count)
{
    const char* const words[] = { "quarterly", "report", "revenue", "growth", "market", "customer", "service", "annual" };
    std::vector<std::string> lines;
    for (int line = 0; line < count; ++line) {
        std::string text;
        for (int word = 0; word < 6; ++word)
            text += (word ? " " : "") + std::string(words[(line * 3 + word) % std::size(words)]);
        lines.push_back(text);
    }
    return lines;
}

TEST(ExtractPDF, ReadsAScannedPageAloneInBandsAsItReadsItAmongOthers)
{
    // Twelve lines: enough for the one page's bands to spread over the OCR threads.
    PdfBuilder alone;
    test::addScannedPage(alone, wordLines(12));
    PdfBuilder amongOthers = alone;
    amongOthers.addTextPage(pageLines(2, 1));
    auto inBands = read(alone, std::nullopt);
    auto selectedAlone = read(amongOthers, "1");
    auto withOthers = read(amongOthers, std::nullopt);   // read whole on one OCR thread
    ASSERT_TRUE(inBands && selectedAlone && withOthers);
    EXPECT_EQ(inBands->method, "pdf-text+ocr");
    EXPECT_NE(inBands->text.find("quarterly report revenue"), std::string::npos) << inBands->text;
    EXPECT_EQ(inBands->text, selectedAlone->text);
    EXPECT_TRUE(withOthers->text.starts_with("--- page 1 ---\n" + inBands->text + "\n\n--- page 2 ---\n")) << withOthers->text;
}

TEST(ExtractPDF, RecognisesPagesWhoseTextLayerIsMostlyUnreadable)
{
    std::vector<std::string> lines = wordLines(12);
    PdfBuilder builder;
    builder.addUnmappedTextPage(lines, 12);   // every line: nothing but U+FFFD in the layer
    builder.addUnmappedTextPage(lines, 1);    // one line in twelve: the layer stands
    builder.addTextPage(lines);
    auto result = read(builder, std::nullopt);
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(result->method, "pdf-text+ocr");
    size_t second = result->text.find("--- page 2 ---\n");
    ASSERT_NE(second, std::string::npos);
    std::string first = result->text.substr(0, second);
    EXPECT_EQ(first.find("\uFFFD"), std::string::npos) << first;
    EXPECT_NE(first.find("quarterly report revenue"), std::string::npos) << first;
    EXPECT_NE(result->text.find("\uFFFD", second), std::string::npos);   // page 2 keeps its text layer

    auto withoutOcr = read(builder, "1", kGenerous, Ocr::Off);
    ASSERT_TRUE(withoutOcr);
    EXPECT_EQ(withoutOcr->method, "pdf-text");
    EXPECT_NE(withoutOcr->text.find("\uFFFD"), std::string::npos);
}

// Read-ahead must not change the answer: the same pages, texts and unread pages as reading one
// page after another, also when the budget stops the reading among recognised pages.
TEST(ExtractPDF, ReadAheadGivesTheSequentialAnswer)
{
    PdfBuilder builder;
    const std::vector<std::string> words = { "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel" };
    for (size_t k = 0; k < words.size(); ++k) {
        if (k % 3 == 1)
            builder.addTextPage({ words[k] + " " + test::lettersOf(40, 'z') }, 400, 100);
        else
            test::addScannedPage(builder, { words[k] + " page" });
    }
    auto document = documentOf(builder);
    OcrPool onePerCall(1);
    OcrPool many(4);

    for (Budget budget : { kGenerous, Budget { 30, 1000.0 } }) {
        SCOPED_TRACE(budget.characters);
        auto wide = extractPDF(document, std::nullopt, Ocr::Allowed, budget, {}, many);
        auto narrow = extractPDF(document, std::nullopt, Ocr::Allowed, budget, {}, onePerCall);
        ASSERT_TRUE(wide && narrow);
        EXPECT_EQ(*wide, *narrow);
        for (int64_t page : wide->pages)
            EXPECT_NE(wide->text.find(words[static_cast<size_t>(page - 1)]), std::string::npos) << wide->text;
        if (budget.characters == 30) {
            EXPECT_LT(wide->pages.size(), words.size());
            EXPECT_EQ(wide->pages.size() + wide->unread.size(), words.size());
        }
    }
}

TEST(ExtractPDF, KeepsMemoryBoundedOnHugePages)
{
    PdfBuilder builder;
    for (int k = 0; k < 2; ++k)
        builder.addPage("", "0 0 14400 14400");   // 200 × 200 inches, no text
    auto result = read(builder, std::nullopt);
    ASSERT_TRUE(result) << result.error().description;
    EXPECT_EQ(result->pages, (std::vector<int64_t> { 1, 2 }));
}

}
}

namespace nearkit::TextExtractor {
namespace {

// A page whose text layer is far longer than any answer keeps only its first glyphs, so that its
// structured text stays small; the pages after it read as usual.
TEST(ExtractPDF, KeepsABoundedPartOfAHugeTextLayer)
{
    std::string line(100, 'x');
    std::string content;
    for (int k = 0; k < 6000; ++k)   // 600,000 glyphs
        content += "BT /F1 1 Tf 1 0 0 1 10 " + std::to_string(k % 700 + 10) + " Tm (" + line + ") Tj ET ";
    PdfBuilder builder;
    builder.addPage(content, "[0 0 612 792]", "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    builder.addTextPage({ "after the huge page" });
    auto document = mupdf::PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    auto huge = document->page(0)->text();
    ASSERT_TRUE(huge);
    EXPECT_GT(huge->size(), 100'000u);
    EXPECT_LE(std::count(huge->begin(), huge->end(), 'x'), static_cast<std::ptrdiff_t>(mupdf::kMaxPageGlyphs));
    auto after = document->page(1)->text();
    ASSERT_TRUE(after);
    EXPECT_NE(after->find("after the huge page"), std::string::npos);
}

}
}
