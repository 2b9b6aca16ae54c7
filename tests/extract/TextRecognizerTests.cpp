#include "extract/TextRecognizer.h"

#include "support/RenderedPage.h"
#include "support/TempFolder.h"
#include "wrap/tesseract/Engine.h"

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

TEST(RecognizeText, LoadsItsEngineOncePerThread)
{
    GreyImage page = test::renderedPage(test::dataPath("extract/ocr-label-value.html"));
    std::jthread([&] {
        int64_t before = tesseract::Engine::createdCount();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(recognizeText(page));
        EXPECT_EQ(tesseract::Engine::createdCount() - before, 1);
    });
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
