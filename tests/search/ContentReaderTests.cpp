#include "search/ContentReader.h"

#include "support/HwpBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit::search {
namespace {

// The index keeps a prefix of each file's text and spends little on any one file: a large text
// file is read only as far as the prefix, and a document past the index's smaller budget is
// skipped rather than read whole.
TEST(ContentReader, KeepsAPrefixAndSkipsDocumentsPastItsBudget)
{
    test::TempFolder folder;
    std::string line = "한국어 words\n";
    std::string long_;
    while (long_.size() < 3 * kMaxIndexedTextBytes)
        long_ += line;
    folder.write("long.txt", long_);
    folder.write("small.rtf", "{\\rtf1 small letter}");
    folder.write("large.rtf", "{\\rtf1 large letter " + std::string(33u << 20, 'x') + "}");

    ContentReader read = standardContentReader();
    auto text = read(folder.file("long.txt"), "public.plain-text");
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), kMaxIndexedTextBytes);
    EXPECT_GT(text->size(), kMaxIndexedTextBytes - line.size());
    EXPECT_TRUE(long_.starts_with(*text));

    EXPECT_EQ(read(folder.file("small.rtf"), "public.rtf"), "small letter");
    EXPECT_EQ(read(folder.file("large.rtf"), "public.rtf"), std::nullopt);
}

// The index reads a document's tables as local_extract_text gives them: a merged cell keeps
// the grid, so each value stays under its header.
TEST(ContentReader, ReadsMergedTablesOnTheirGrid)
{
    test::TempFolder folder;
    std::string path = folder.file("form.hwp");
    ASSERT_TRUE(test::hwp::writeHwp(path,
        { test::hwp::placedTable(0, 2, 3, { { 0, 0, 1, 2, "성명" }, { 0, 1, 1, 1, "가" }, { 0, 2, 1, 1, "나" }, { 1, 1, 1, 1, "다" }, { 1, 2, 1, 1, "라" } }) }));
    EXPECT_EQ(standardContentReader()(path, "com.hancom.hwp"), "성명\t가\t나\n\t다\t라\n");
}

}
}
