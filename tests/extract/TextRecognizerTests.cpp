#include "extract/TextRecognizer.h"

#include "support/RenderedPage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

TEST(RecognizeText, ReadsKoreanAndEnglishWordsOfARenderedPage)
{
    GreyImage page = test::renderedPage(test::dataPath("extract/ocr-single-column.html"));
    auto text = recognizeText(page);
    ASSERT_TRUE(text) << text.error().description;
    for (const char* word : { "분기", "보고서", "Quarterly", "Report", "고객이", "Revenue", "twelve", "서울과", "부산", "engineers", "계획입니다", "demand" })
        EXPECT_NE(text->find(word), std::string::npos) << word << " missing from:\n" << *text;
}

}
}
