#include "McpSession.h"
#include "support/HwpBuilder.h"
#include "support/OfficeFixtures.h"
#include "wrap/zip/ZipArchive.h"

namespace nearkit::test {
namespace {

// Every new kind of document as the AI app meets it: its text through local_extract_text, and a
// word inside it through local_search_files.
TEST(DocumentFormatsEndToEnd, ReadAndFindEveryNewKindOfDocument)
{
    TempFolder home;
    ASSERT_TRUE(hwp::writeHwp(home.write("Docs/보고서.hwp", ""),
        { hwp::paragraph(0, "결재 문서 quarterly walrus") + hwp::table(0, { { "Region", "매출" }, { "Seoul", "12.50" } }) }));
    ASSERT_TRUE(hwp::writeHwp(home.write("Docs/locked.hwp", ""), { hwp::paragraph(0, "secret") }, { .passwordProtected = true }));
    Workbook workbook;
    workbook.sharedStrings = { "Region", "ledger", "Total" };
    // A merged total whose covered cell still stores a value from before the merge.
    workbook.sheets = { { "Sales", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>12.5</v></c></row>"
                                   "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"><v>99</v></c></row>" } };
    workbook.afterRows = { { "Sales", "<mergeCells count=\"1\"><mergeCell ref=\"A3:B3\"/></mergeCells>" } };
    ASSERT_TRUE(zip::writeZip(home.write("Docs/book.xlsx", ""), xlsxMembers(workbook)));
    ASSERT_TRUE(zip::writeZip(home.write("Docs/memo.hwpx", ""), hwpxMembers({ "<hp:p><hp:run><hp:t>pelican 회의록</hp:t></hp:run></hp:p>" })));
    ASSERT_TRUE(zip::writeZip(home.write("Docs/deck.pptx", ""), pptxMembers({ { slideTextShape("flamingo"), "narwhal" } })));
    ASSERT_TRUE(zip::writeZip(home.write("Docs/novel.epub", ""), epubMembers({ "<h1>One</h1><p>albatross</p>" })));

    for (const char* name : { "legacy-office.xls", "legacy-office.ppt", "legacy-office-locked.xls" })
        home.write(std::string("Docs/") + name, readFile(dataPath(std::string("documents/") + name)));

    struct Case {
        const char* path;
        const char* word;
        const char* contains;
    };
    const Case cases[] = {
        { "~/Docs/보고서.hwp", "walrus", "결재 문서 quarterly walrus\nRegion\t매출\nSeoul\t12.50\n" },
        { "~/Docs/book.xlsx", "ledger", "Sheet: Sales\nRegion\tledger\n12.5\t\nTotal\t\n" },
        { "~/Docs/memo.hwpx", "pelican", "pelican 회의록\n" },
        { "~/Docs/deck.pptx", "narwhal", "Slide 1\nflamingo\nNotes:\nnarwhal\n" },
        { "~/Docs/novel.epub", "albatross", "One\nalbatross\n" },
        { "~/Docs/legacy-office.xls", "김민준", "Sheet: Members\nName\tJoined\tFee\tCount\n김민준\t2024-01-31\t2500.5\t3\n" },
        { "~/Docs/legacy-office.ppt", "slowly", "Slide 1\nQuarterly report\n" },
    };
    Server server(home);
    int id = 1;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        auto [text, isError] = server.tool("local_extract_text", { { "path", test.path } }, ++id);
        EXPECT_FALSE(isError) << text;
        EXPECT_TRUE(text.starts_with("[text, pages 1 of 1,")) << text;
        EXPECT_NE(text.find(test.contains), std::string::npos) << text;

        auto [hits, searchFailed] = server.tool("local_search_files", { { "query", test.word }, { "kind", "document" } }, ++id);
        EXPECT_FALSE(searchFailed) << hits;
        std::string expectedPath = home.path() + std::string(test.path).substr(1);
        EXPECT_TRUE(hits.starts_with(expectedPath + "  (modified ")) << hits;
    }

    auto [locked, isError] = server.tool("local_extract_text", { { "path", "~/Docs/locked.hwp" } }, ++id);
    EXPECT_TRUE(isError);
    EXPECT_EQ(locked,
        "This HWP document is password-protected, so its text cannot be read: ~/Docs/locked.hwp. Ask the user for a copy "
        "without the password (in Hancom Office Hangul: open it with the password, remove the document password and save it again).");

    auto [lockedXls, xlsIsError] = server.tool("local_extract_text", { { "path", "~/Docs/legacy-office-locked.xls" } }, ++id);
    EXPECT_TRUE(xlsIsError);
    EXPECT_EQ(lockedXls,
        "This document is password-protected, so its text cannot be read: ~/Docs/legacy-office-locked.xls. Ask the user for a "
        "copy without the password (open it with the password, remove the password and save it again).");
}

}
}
