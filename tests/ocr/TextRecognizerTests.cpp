#include "ocr/TextRecognizer.h"

#include "ocr/EngineShelf.h"
#include "support/CharacterErrorRate.h"
#include "support/RenderedPage.h"
#include "support/TempFolder.h"
#include "wrap/tesseract/Engine.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace nearkit::TextExtractor {
namespace {

std::string recognised(const char* fixture)
{
    auto text = recognizeText(test::renderedPage(test::dataPath(std::string("extract/") + fixture)));
    EXPECT_TRUE(text) << text.error().description;
    return text.valueOr("");
}

void expectWords(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        EXPECT_NE(text.find(word), std::string::npos) << word << " missing from:\n" << text;
}

TEST(RecognizeText, ReadsKoreanAndEnglishWordsOfARenderedPage)
{
    expectWords(recognised("ocr-single-column.html"),
        { "분기", "보고서", "Quarterly", "Report", "고객이", "Revenue", "twelve", "서울과", "부산", "engineers", "계획입니다", "demand" });
}

TEST(RecognizeText, PutsATabBetweenLabelAndValue)
{
    std::string text = recognised("ocr-label-value.html");
    expectWords(text, { "Name\t김민지", "Address\t서울시 종로구", "Phone\t010-2345-6789", "Email\tminji@example.com" });
}

TEST(RecognizeText, ReadsTableCellsRowByRow)
{
    std::string text = recognised("ocr-table.html");
    expectWords(text, { "Notebook", "Eraser", "Bag", "2,500\t10,000", "300\t2,100", "35,000\t35,000" });
    EXPECT_LT(text.find("Notebook"), text.find("Eraser"));
}

TEST(RecognizeText, ReadsTheLeftColumnBeforeTheRight)
{
    std::string text = recognised("ocr-two-columns.txt");
    expectWords(text, { "Company News", "harbour", "southern coast", "오른쪽", "electric engines", "summer season" });
    EXPECT_LT(text.find("Company News"), text.find("harbour"));
    EXPECT_LT(text.find("southern coast"), text.find("오른쪽"));
    EXPECT_EQ(text.find('\t'), std::string::npos);
}

TEST(RecognizeText, ImagesWithoutTextGiveTheEmptyString)
{
    struct Case {
        const char* name;
        GreyImage image;
    };
    const Case cases[] = {
        { "white page", GreyImage { 600, 800, 600, std::vector<uint8_t>(600 * 800, 255) } },
        { "no pixels", GreyImage {} },
        { "one pixel", GreyImage { 1, 1, 1, { 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = recognizeText(c.image);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, "");
    }
}

TEST(RecognizeText, RefusesABitmapSmallerThanItsSize)
{
    auto text = recognizeText(GreyImage { 100, 100, 100, std::vector<uint8_t>(100) });
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().description, "Text recognition failed on this image.");
}

TEST(RecognizeText, AStopRequestEndsItAsCancelled)
{
    std::stop_source stop;
    stop.request_stop();
    auto text = recognizeText(test::renderedPage(test::dataPath("extract/ocr-single-column.html")), stop.get_token());
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().isCancellation());
}

TEST(RecognizeText, NeverMakesMoreEnginesThanItRecognisesAtOnceHoweverManyThreadsRecognise)
{
    GreyImage page = test::renderedPage(test::dataPath("extract/ocr-label-value.html"));
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned engines = recognitionsAtOnce();
    ASSERT_LE(engines, cores);
    int64_t before = tesseract::Engine::createdCount();
    std::atomic<int> failures { 0 };
    {
        // Twice as many threads as cores, each reading twice, and all of them in bands too.
        std::vector<std::jthread> threads;
        for (unsigned t = 0; t < 2 * cores; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2; ++i) {
                    auto text = recognizeText(page, {}, t % 2 ? Spread::Bands : Spread::OneEngine);
                    if (!text || text->find("minji@example.com") == std::string::npos)
                        ++failures;
                }
            });
        }
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(tesseract::Engine::createdCount() - before, static_cast<int64_t>(engines));
    EXPECT_LE(EngineShelf::shared().made(), engines);
}

// Pages turned on every OCR thread at once all ask which way is up; one detector answers them
// in turn, instead of one per thread held for the rest of the process.
TEST(RecognizeText, TurnedPagesOnManyThreadsShareOneOrientationDetector)
{
    std::string fixture = test::dataPath("extract/ocr-single-column.html");
    std::string expected = test::readFile(test::dataPath("extract/ocr-single-column.expected.txt"));
    const GreyImage pages[] = { test::renderedPage(fixture, 90), test::renderedPage(fixture, 180), test::renderedPage(fixture, 270) };
    int64_t before = tesseract::OrientationDetector::createdCount();
    std::atomic<int> poor { 0 };
    {
        std::vector<std::jthread> threads;
        for (unsigned t = 0; t < 2 * std::size(pages); ++t) {
            threads.emplace_back([&, t] {
                auto text = recognizeText(pages[t % std::size(pages)]);
                if (!text || test::characterErrorRate(expected, *text) > 5.0)
                    ++poor;
            });
        }
    }
    EXPECT_EQ(poor.load(), 0);
    EXPECT_EQ(tesseract::OrientationDetector::createdCount() - before, 1);
}

// White text on a coloured ground, a page turned by a quarter, half or three-quarter turn, or a
// page skewed by a few degrees: each should read about as well as the plain page. What counts is
// the character error rate against the text that was rendered, not an exact string.
TEST(RecognizeText, ReadsLightOnDarkTurnedAndSkewedPages)
{
    struct Case {
        const char* fixture;
        int degrees;
        test::PageSize size;
    };
    const test::PageSize sign { 420, 130 };
    const Case cases[] = {
        { "ocr-sign.html", 0, sign },
        { "ocr-dark-mode.html", 0, sign },
        { "ocr-single-column.html", 90, {} },
        { "ocr-single-column.html", 180, {} },
        { "ocr-single-column.html", 270, {} },
        { "ocr-two-columns.txt", 90, {} },   // the column rule works on the turned image's boxes
        { "ocr-sign.html", 270, sign },      // inverted and turned
        { "ocr-single-column.html", 3, {} },
        { "ocr-two-columns.txt", -3, {} },   // levelled, the columns are found again
        { "ocr-sign.html", 3, sign },         // levelled without bars where the green ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " turned by " + std::to_string(c.degrees));
        std::string fixture = test::dataPath(std::string("extract/") + c.fixture);
        std::string expected = test::readFile(fixture.substr(0, fixture.rfind('.')) + ".expected.txt");
        auto text = recognizeText(test::renderedPage(fixture, c.degrees, c.size));
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_LE(test::characterErrorRate(expected, *text), 5.0) << *text;
    }
}

TEST(RecognizeText, ReadsAPageHalfDarkHalfLight)
{
    // A dark-mode screen above an ordinary page, as one image.
    GreyImage dark = test::renderedPage(test::dataPath("extract/ocr-dark-mode.html"), 0, { 420, 130 });
    GreyImage light = test::renderedPage(test::dataPath("extract/ocr-single-column.html"), 0, { 420, 260 });
    ASSERT_EQ(dark.width, light.width);
    GreyImage page = dark;
    page.height += light.height;
    page.pixels.insert(page.pixels.end(), light.pixels.begin(), light.pixels.end());
    std::string expected = test::readFile(test::dataPath("extract/ocr-dark-mode.expected.txt"))
        + test::readFile(test::dataPath("extract/ocr-single-column.expected.txt"));

    auto text = recognizeText(page);
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_LE(test::characterErrorRate(expected, *text), 5.0) << *text;
}

TEST(RecognizeText, ReadsAPageInBandsAsWellAsWhole)
{
    GreyImage page = test::renderedPage(test::dataPath("extract/ocr-single-column.html"));
    std::string expected = test::readFile(test::dataPath("extract/ocr-single-column.expected.txt"));
    auto whole = recognizeText(page, {}, Spread::OneEngine);
    auto bands = recognizeText(page, {}, Spread::Bands);
    ASSERT_TRUE(whole && bands);
    EXPECT_LE(test::characterErrorRate(expected, *bands), test::characterErrorRate(expected, *whole) + 1.0) << *bands;
}

TEST(RecognizeText, MissingLanguageDataIsAnErrorWithASentence)
{
    // Each test runs in a process of its own under CTest; the variable is put back regardless.
    test::TempFolder empty;
    const char* previous = std::getenv("TESSDATA_PREFIX");
    std::string saved = previous ? previous : "";
    ::setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
    auto engine = tesseract::Engine::create(tesseract::PageSegmentation::SingleColumn);
    previous ? ::setenv("TESSDATA_PREFIX", saved.c_str(), 1) : ::unsetenv("TESSDATA_PREFIX");
    ASSERT_FALSE(engine);
    EXPECT_EQ(engine.error().description,
        "Text recognition is unavailable: its Korean and English language data (kor+eng) could not be loaded.");
}

}
}
