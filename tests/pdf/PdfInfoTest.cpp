#include "pdf/PdfInfo.h"
#include "support/PdfFixtures.h"
#include "extract/TextExtractor.h"
#include "support/TempFolder.h"

namespace nearkit::TextExtractor {
namespace {

const std::string kReadableKinds = "a PDF or an image";

using test::PdfBuilder;
using test::TempFolder;

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// An outline of `chapters` top-level items with `sections` children each, and one third-level
// item under the first section, all pointing at page 1 or 2.
void addOutline(PdfBuilder& builder, const std::vector<int>& pageObjects, int chapters, int sections)
{
    int root = builder.reserve();
    std::vector<int> top;
    for (int c = 0; c < chapters; ++c)
        top.push_back(builder.reserve());
    for (int c = 0; c < chapters; ++c) {
        std::vector<int> kids;
        for (int s = 0; s < sections; ++s)
            kids.push_back(builder.reserve());
        for (int s = 0; s < sections; ++s) {
            std::string deeper;
            if (s == 0) {
                int third = builder.add("<< /Title (Deep) /Parent " + ref(kids[0]) + " /Dest [" + ref(pageObjects[0]) + " /Fit] >>");
                deeper = " /First " + ref(third) + " /Last " + ref(third) + " /Count 1";
            }
            builder.set(kids[static_cast<size_t>(s)], "<< /Title (Section " + std::to_string(c + 1) + "." + std::to_string(s + 1) + ") /Parent "
                + ref(top[static_cast<size_t>(c)]) + (s + 1 < sections ? " /Next " + ref(kids[static_cast<size_t>(s) + 1]) : "")
                + " /Dest [" + ref(pageObjects[1]) + " /Fit]" + deeper + " >>");
        }
        std::string children = sections ? " /First " + ref(kids.front()) + " /Last " + ref(kids.back()) + " /Count " + std::to_string(sections) : "";
        builder.set(top[static_cast<size_t>(c)], "<< /Title (Chapter " + std::to_string(c + 1) + ") /Parent " + ref(root)
            + (c + 1 < chapters ? " /Next " + ref(top[static_cast<size_t>(c) + 1]) : "") + " /Dest [" + ref(pageObjects[0]) + " /Fit]" + children + " >>");
    }
    builder.set(root, "<< /Type /Outlines /First " + ref(top.front()) + " /Last " + ref(top.back()) + " /Count " + std::to_string(chapters) + " >>");
    builder.addToCatalog("/Outlines " + ref(root));
}

Json infoOf(const TempFolder& folder, const PdfBuilder& builder)
{
    std::string path = folder.write("doc.pdf", builder.build());
    auto info = pdfInfo(path, kReadableKinds);
    EXPECT_TRUE(info) << info.error().description;
    return info ? *info : Json();
}

TEST(PdfInfo, PlainDocumentHasOnlyTheAlwaysKeys)
{
    TempFolder folder;
    PdfBuilder builder;
    builder.addTextPage({ test::lettersOf(30) });
    std::string bytes = builder.build();
    std::string path = folder.write("plain.pdf", bytes);
    auto info = pdfInfo(path, kReadableKinds);
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (Json { { "path", path }, { "pages", 1 }, { "first_pages_without_text_layer", "0 of 1" }, { "bytes", bytes.size() } }));
}

TEST(PdfInfo, ReadsMetadataOutlineAndSurvey)
{
    TempFolder folder;
    PdfBuilder builder;
    std::vector<int> pages = { builder.addTextPage({ test::lettersOf(25) }), builder.addTextPage({ "short" }) };
    test::addScannedPage(builder, { "scan" });
    int info = builder.add("<< /Title (Annual report) /Author <FEFFD55CAE00> /Subject () /CreationDate (D:20240305181244+09'00') >>");
    builder.addToTrailer("/Info " + ref(info));
    addOutline(builder, pages, 2, 2);
    Json result = infoOf(folder, builder);
    EXPECT_EQ(result["title"], "Annual report");
    EXPECT_EQ(result["author"], "\xED\x95\x9C\xEA\xB8\x80");   // 한글
    EXPECT_FALSE(result.contains("subject"));
    EXPECT_EQ(result["created"], "2024-03-05T09:12:44Z");
    EXPECT_EQ(result["first_pages_without_text_layer"], "2 of 3");
    EXPECT_EQ(result["outline"], (Json { "Chapter 1 (p. 1)", "  Section 1.1 (p. 2)", "  Section 1.2 (p. 2)", "Chapter 2 (p. 1)",
                                     "  Section 2.1 (p. 2)", "  Section 2.2 (p. 2)" }));
}

TEST(PdfInfo, CountsMostlyUnreadableTextLayersAsMissing)
{
    TempFolder folder;
    PdfBuilder builder;
    std::vector<std::string> lines(10, "quarterly report of the market and its growth");
    builder.addUnmappedTextPage(lines, 10);
    builder.addUnmappedTextPage(lines, 3);   // 3 lines in 10: past the limit
    builder.addUnmappedTextPage(lines, 1);
    EXPECT_EQ(infoOf(folder, builder)["first_pages_without_text_layer"], "2 of 3");
}

TEST(PdfInfo, OutlineStopsAtSixtyEntries)
{
    TempFolder folder;
    PdfBuilder builder;
    std::vector<int> pages = { builder.addTextPage({ "a" }), builder.addTextPage({ "b" }) };
    addOutline(builder, pages, 25, 3);   // 100 items in visiting order
    Json outline = infoOf(folder, builder)["outline"];
    ASSERT_EQ(outline.size(), 60u);
    EXPECT_EQ(outline[0], "Chapter 1 (p. 1)");
    EXPECT_EQ(outline[59], "  Section 15.3 (p. 2)");
}

TEST(PdfInfo, GarbageDatesAndLabelsWithoutPagesAreLeftOut)
{
    TempFolder folder;
    PdfBuilder builder;
    builder.addTextPage({ "a" });
    int item = builder.reserve(), root = builder.reserve();
    builder.set(item, "<< /Title (Nowhere) /Parent " + ref(root) + " >>");
    builder.set(root, "<< /Type /Outlines /First " + ref(item) + " /Last " + ref(item) + " >>");
    builder.addToCatalog("/Outlines " + ref(root));
    int info = builder.add("<< /Title () /CreationDate (last Tuesday) >>");
    builder.addToTrailer("/Info " + ref(info));
    Json result = infoOf(folder, builder);
    EXPECT_FALSE(result.contains("created"));
    EXPECT_FALSE(result.contains("title"));
    EXPECT_EQ(result["outline"], Json { "Nowhere" });
    EXPECT_EQ(result["first_pages_without_text_layer"], "1 of 1");
}

TEST(PdfInfo, SurveysTheFirstTenPagesOnly)
{
    TempFolder folder;
    PdfBuilder builder;
    for (int page = 0; page < 12; ++page)
        builder.addTextPage({ page < 10 ? test::lettersOf(30) : "" });
    EXPECT_EQ(infoOf(folder, builder)["first_pages_without_text_layer"], "0 of 10");
    EXPECT_EQ(infoOf(folder, PdfBuilder())["first_pages_without_text_layer"], "0 of 0");
}

TEST(PdfInfo, LockedDocumentGetsTheShortForm)
{
    TempFolder folder;
    std::string path = folder.write("s.pdf", test::readFile(test::dataPath("extract/locked-user-password.pdf")));
    std::string written = folder.path() + "/./s.pdf";
    auto info = pdfInfo(written, kReadableKinds);
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (Json { { "path", path }, { "pages", 2 }, { "password_protected", true },
                         { "note", Failure::locked(written).description() } }));
}

TEST(PdfInfo, FailsWithTheRoutingSentences)
{
    TempFolder folder;
    folder.write("notes.txt", "hello");
    folder.write("broken.pdf", "%PDF-1.4 nothing else");
    ::mkdir(folder.file("folder.pdf").c_str(), 0700);
    const std::pair<std::string, std::string> cases[] = {
        { folder.file("missing.txt"), "File not found: " + folder.file("missing.txt") },
        { folder.file("notes.txt"), Failure::unsupported("txt", kReadableKinds).description() },
        { folder.file("broken.pdf"), "Could not open the file: " + folder.file("broken.pdf") },
        { folder.file("folder.pdf"), "Could not open the file: " + folder.file("folder.pdf") },
    };
    for (const auto& [path, sentence] : cases) {
        SCOPED_TRACE(path);
        auto info = pdfInfo(path, kReadableKinds);
        ASSERT_FALSE(info);
        EXPECT_EQ(info.error().description, sentence);
    }
}

}
}
