#include "support/PdfFixtures.h"
#include "base/Text.h"
#include "support/TempFolder.h"

#include <sys/stat.h>

namespace nearkit::test {
namespace {

using mupdf::PdfDocument;

TEST(PdfDocument, RefusesWhatIsNoReadablePdfWithoutCrashing)
{
    PdfBuilder builder;
    builder.addTextPage({ "Hello" });
    std::string good = builder.build();
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "garbage", "this is not a PDF at all" },
        { "header only", "%PDF-1.7\n" },
        { "binary noise", std::string(4096, '\xFF') },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto document = PdfDocument::openBytes(bytes);
        if (document) {   // MuPDF repairs what it can; whatever it gives must be a document without pages
            EXPECT_EQ(document->pageCount(), 0);
        }
    }
    // Truncation anywhere either fails or yields a readable document.
    for (size_t length = 0; length < good.size(); length += 37) {
        auto document = PdfDocument::openBytes(good.substr(0, length));
        if (!document)
            continue;
        for (int index = 0; index < document->pageCount(); ++index) {
            if (auto page = document->page(index)) {
                (void)page->text();
                (void)page->render(2.0);
            }
        }
    }
}

TEST(PdfDocument, ReadsTextLayerMediaBoxAndRendersAtTwiceThePointSize)
{
    PdfBuilder builder;
    builder.addTextPage({ "Hello (world)", "second line" }, 300, 200);
    builder.addTextPage({ "rotated" }, 300, 200, "/Rotate 90");
    auto document = PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document) << document.error().description;
    ASSERT_FALSE(document->isLocked());
    ASSERT_EQ(document->pageCount(), 2);

    auto page = document->page(0);
    ASSERT_TRUE(page);
    auto text = page->text();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Hello (world)\nsecond line\n\n");
    auto image = page->render(2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 600);
    EXPECT_EQ(image->height, 400);
    EXPECT_EQ(image->pixels.size(), 600u * 400u);
    EXPECT_EQ(image->pixels.front(), 255);   // white background

    auto rotated = document->page(1)->render(2.0);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->width, 400);
    EXPECT_EQ(rotated->height, 600);

    EXPECT_FALSE(document->page(2));
    EXPECT_FALSE(document->page(-1));
}

TEST(PdfDocument, CountsThePagesThatExistWhenThePageTreeClaimsMore)
{
    PdfBuilder builder;
    builder.addTextPage({ "one" });
    builder.addTextPage({ "two" });
    builder.addTextPage({ "three" });
    std::string bytes = builder.build();
    size_t count = bytes.find("/Count 3");
    ASSERT_NE(count, std::string::npos);
    bytes.replace(count, 8, "/Count 2000000000");   // the xref offsets after it no longer fit: MuPDF repairs
    auto document = PdfDocument::openBytes(bytes);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 3);
}

TEST(PdfDocument, CapsTheBitmapOfAHugePage)
{
    PdfBuilder builder;
    builder.addTextPage({ "big" }, 14400, 14400);   // 200 × 200 inches
    auto document = PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    auto image = document->page(0)->render(2.0);
    ASSERT_TRUE(image);
    EXPECT_LE(int64_t(image->width) * image->height, mupdf::kMaxRenderPixels + 2 * 6001);
    EXPECT_GE(int64_t(image->width) * image->height, mupdf::kMaxRenderPixels * 9 / 10);
    EXPECT_EQ(image->width, image->height);
}

TEST(PdfDocument, TellsLockedFromEncryptedWithAnEmptyPassword)
{
    auto locked = PdfDocument::open(dataPath("extract/locked-user-password.pdf"));
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isLocked());
    EXPECT_EQ(locked->pageCount(), 2);
    EXPECT_FALSE(locked->page(0));
    EXPECT_FALSE(locked->metadata("Title"));

    auto open = PdfDocument::open(dataPath("extract/encrypted-empty-user-password.pdf"));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->isLocked());
    EXPECT_NE(open->page(0)->text()->find("secret text layer"), std::string::npos);
}

TEST(PdfDocument, OpensRegularFilesOnly)
{
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("x.pdf").c_str(), 0600), 0);
    EXPECT_FALSE(PdfDocument::open(folder.file("x.pdf")));   // must return at once, not wait for a writer
    EXPECT_FALSE(PdfDocument::open(folder.path()));
    EXPECT_FALSE(PdfDocument::open(folder.file("missing.pdf")));
}

TEST(PdfDocument, DecodesMetadataAndRepairsInvalidUtf16)
{
    PdfBuilder builder;
    builder.addTextPage({ "x" });
    // "Title" in UTF-16BE; the author holds a lone high surrogate.
    int info = builder.add("<< /Title <FEFF005400690074006C0065> /Author <FEFFD800> /Subject () /CreationDate (D:20240131235959+09'00') >>");
    builder.addToTrailer("/Info " + std::to_string(info) + " 0 R");
    auto document = PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->metadata("Title"), "Title");
    auto author = document->metadata("Author");
    if (author) {
        EXPECT_TRUE(isValidUtf8(*author));
    }
    EXPECT_EQ(document->metadata("Subject").value_or(""), "");
    EXPECT_EQ(document->metadata("CreationDate"), "D:20240131235959+09'00'");
    EXPECT_FALSE(document->metadata("Keywords"));
}

TEST(PdfDocument, WalksOutlinesThatPointBackAtThemselves)
{
    PdfBuilder builder;
    builder.addTextPage({ "one" });
    builder.addTextPage({ "two" });
    int outlines = builder.reserve(), first = builder.reserve(), second = builder.reserve(), child = builder.reserve();
    auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    builder.set(outlines, "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(second) + " >>");
    // first → second → first …, and the child lists its parent as its own child and sibling.
    builder.set(first, "<< /Title (First) /Parent " + ref(outlines) + " /Next " + ref(second) + " /Dest [4 0 R /Fit] /First " + ref(child) + " >>");
    builder.set(second, "<< /Title (Second) /Parent " + ref(outlines) + " /Next " + ref(first) + " /Prev " + ref(first) + " >>");
    builder.set(child, "<< /Title (Child) /Parent " + ref(first) + " /Next " + ref(child) + " /First " + ref(first) + " >>");
    builder.addToCatalog("/Outlines " + ref(outlines));
    auto document = PdfDocument::openBytes(builder.build());
    ASSERT_TRUE(document);
    // MuPDF refuses the loop; what matters is an answer, at any depth.
    EXPECT_LE(document->outline(2, 100).size(), 100u);
    EXPECT_LE(document->outline(50, 1000).size(), 1000u);
}

}
}
