#include "pdf/PdfTextReader.h"
#include "ocr/OcrPool.h"
#include "support/PdfFixtures.h"
#include "extract/TextExtractor.h"
#include "pdf/TextLayerReader.h"
#include "support/TempFolder.h"

namespace nearkit::TextExtractor {
namespace {

using test::PdfBuilder;

constexpr Budget kGenerous { 1'000'000, 1000.0 };
constexpr int kPages = 40;
constexpr int kBrokenPage = 23;   // an empty page tree node counted as one page: the document cannot return it

// Pages of one to five lines, so that pages differ in length and a budget falls inside one.
std::string fortyPages()
{
    PdfBuilder builder;
    for (int page = 1; page <= kPages; ++page) {
        std::vector<std::string> lines;
        for (int line = 0; line <= page % 5; ++line)
            lines.push_back("Page " + std::to_string(page) + " line " + std::to_string(line) + " " + test::lettersOf(40, 'a' + page % 26));
        int object = builder.addTextPage(lines);
        if (page == kBrokenPage)
            builder.set(object, "<< /Type /Pages /Kids [] /Count 1 >>");
    }
    return builder.build();
}

struct Reading {
    const char* name;
    std::optional<std::string> pages;
    Budget budget;
};

const Reading kReadings[] = {
    { "every page", std::nullopt, kGenerous },
    { "odd order with ranges", "31,2,17-19,40,5-9,1", kGenerous },
    { "open ranges around the page that cannot be read", "20-", kGenerous },
    { "backwards across it", "25,24,23,22,21", kGenerous },
    { "budget cut in the middle", std::nullopt, Budget { 2000, 1000.0 } },
    { "budget cut in a selection", "10-,1-9", Budget { 1500, 1000.0 } },
    { "one page", "7", kGenerous },
    { "time budget spent at once", "3-30", Budget { 1'000'000, 0.0 } },
};

// Reading with helper threads must give exactly what reading page after page gives: the same text,
// spans, pages and unread pages, whatever the selection and wherever the budget stops.
TEST(TextLayerReader, ReadsInParallelWhatOneThreadReads)
{
    test::TempFolder folder;
    std::string path = folder.write("forty.pdf", fortyPages());
    auto document = mupdf::PdfDocument::open(path);
    ASSERT_TRUE(document) << document.error().description;
    ASSERT_FALSE(document->page(kBrokenPage - 1));
    OcrPool pool(1);

    for (unsigned threads : { 2u, 3u, 5u }) {
        std::vector<mupdf::PdfDocument> copies;   // kept from reading to reading, as the cache does
        for (const Reading& reading : kReadings) {
            SCOPED_TRACE(std::string(reading.name) + ", threads " + std::to_string(threads));
            auto alone = extractPDF(*document, reading.pages, Ocr::Allowed, reading.budget, {}, pool);
            auto parallel = extractPDF(*document, copies, reading.pages, Ocr::Allowed, reading.budget, {}, pool, threads);
            ASSERT_TRUE(alone && parallel);
            EXPECT_EQ(*parallel, *alone);
            EXPECT_LE(copies.size(), threads - 1);
        }
        EXPECT_EQ(copies.size(), threads - 1);   // opened once, then reused
    }
}

// A selection too short to be worth opening copies is read on the calling thread, or with the
// copies already kept.
TEST(TextLayerReader, OpensCopiesOnlyForLongSelections)
{
    test::TempFolder folder;
    auto document = mupdf::PdfDocument::open(folder.write("forty.pdf", fortyPages()));
    ASSERT_TRUE(document);
    OcrPool pool(1);
    std::vector<mupdf::PdfDocument> copies;
    std::string few = "1-" + std::to_string(TextLayerReader::kPagesWorthCopies - 1);
    ASSERT_TRUE(extractPDF(*document, copies, few, Ocr::Off, kGenerous, {}, pool, 4));
    EXPECT_TRUE(copies.empty());
    ASSERT_TRUE(extractPDF(*document, copies, std::nullopt, Ocr::Off, kGenerous, {}, pool, 4));
    EXPECT_EQ(copies.size(), 3u);
    auto alone = extractPDF(*document, few, Ocr::Off, kGenerous, {}, pool);
    auto withKept = extractPDF(*document, copies, few, Ocr::Off, kGenerous, {}, pool, 4);
    ASSERT_TRUE(alone && withKept);
    EXPECT_EQ(*withKept, *alone);
}

// Copies of a document opened from memory share its bytes; a file replaced since it was opened
// gives no copy, and the reading goes on without it.
TEST(TextLayerReader, ReadsWithoutCopiesThatCannotBeOpened)
{
    test::TempFolder folder;
    std::string path = folder.write("forty.pdf", fortyPages());
    auto fromFile = mupdf::PdfDocument::open(path);
    auto fromBytes = mupdf::PdfDocument::openBytes(fortyPages());
    ASSERT_TRUE(fromFile && fromBytes);
    OcrPool pool(1);
    auto alone = extractPDF(*fromFile, std::nullopt, Ocr::Off, kGenerous, {}, pool);
    ASSERT_TRUE(alone);

    std::vector<mupdf::PdfDocument> copies;
    auto shared = extractPDF(*fromBytes, copies, std::nullopt, Ocr::Off, kGenerous, {}, pool, 3);
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, *alone);
    EXPECT_EQ(copies.size(), 2u);

    PdfBuilder other;
    other.addTextPage({ "another file" });
    ASSERT_EQ(std::rename(folder.write("other.pdf", other.build()).c_str(), path.c_str()), 0);
    EXPECT_FALSE(fromFile->copy());
    copies.clear();
    auto replaced = extractPDF(*fromFile, copies, std::nullopt, Ocr::Off, kGenerous, {}, pool, 3);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, *alone);   // the document still reads the file it opened
    EXPECT_TRUE(copies.empty());
}

// A call cancelled while helpers read ahead ends with the cancellation, stops the helpers and
// leaves the copies fit for the next call.
TEST(TextLayerReader, CancellationMidWayStopsTheHelpers)
{
    PdfBuilder builder;
    for (int page = 1; page <= 30; ++page) {
        if (page == 6)
            test::addScannedPage(builder, { "Scanned page" });
        else
            builder.addTextPage({ "Page " + std::to_string(page) + " " + test::lettersOf(40) });
    }
    test::TempFolder folder;
    auto document = mupdf::PdfDocument::open(folder.write("scanned.pdf", builder.build()));
    ASSERT_TRUE(document);

    std::stop_source stop;
    // Recognising page 6 cancels the call: pages after it are being read ahead meanwhile.
    OcrPool cancelling(1, [&](const GreyImage&, std::stop_token) -> nearkit::Result<std::string> {
        stop.request_stop();
        return fail(Error::cancellation());
    });
    std::vector<mupdf::PdfDocument> copies;
    auto cancelled = extractPDF(*document, copies, std::nullopt, Ocr::Allowed, kGenerous, stop.get_token(), cancelling, 4);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());

    OcrPool pool(1, [](const GreyImage&, std::stop_token) -> nearkit::Result<std::string> { return std::string("recognised"); });
    auto alone = extractPDF(*document, std::nullopt, Ocr::Allowed, kGenerous, {}, pool);
    auto again = extractPDF(*document, copies, std::nullopt, Ocr::Allowed, kGenerous, {}, pool, 4);
    ASSERT_TRUE(alone && again);
    EXPECT_EQ(*again, *alone);
    EXPECT_NE(alone->text.find("--- page 6 ---\nrecognised"), std::string::npos);
}

}
}
