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

// A word that stands only in a footnote or endnote: the note follows the text in the answer, and
// the search finds the file by that word. A second read, from the decoded text kept between
// calls, gives the same answer.
TEST(DocumentFormatsEndToEnd, NotesAreReadAndFound)
{
    TempFolder home;
    ASSERT_TRUE(hwp::writeHwp(home.write("Notes/각주.hwp", ""), { hwp::control(0, "fn  ", "출처 okapi 보고서", "본문 각주참조", " 계속") }));
    ASSERT_TRUE(zip::writeZip(home.write("Notes/paper.docx", ""),
        docxMembers("<w:p><w:r><w:t>Claim</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>",
            "<w:footnote w:id=\"1\"><w:p><w:r><w:t>Source tapir</w:t></w:r></w:p></w:footnote>")));
    ASSERT_TRUE(zip::writeZip(home.write("Notes/essay.odt", ""),
        openDocumentMembers("application/vnd.oasis.opendocument.text",
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text><text:p>Thesis<text:note "
            "text:note-class=\"endnote\"><text:note-citation>i</text:note-citation><text:note-body><text:p>Aside quokka</text:p>"
            "</text:note-body></text:note></text:p></office:text></office:body></office:document-content>")));
    ASSERT_TRUE(zip::writeZip(home.write("Notes/memo.hwpx", ""),
        hwpxMembers({ "<hp:p><hp:run><hp:t>메모</hp:t><hp:ctrl><hp:footNote><hp:subList><hp:p><hp:run><hp:t>참고 gecko</hp:t></hp:run>"
                      "</hp:p></hp:subList></hp:footNote></hp:ctrl></hp:run></hp:p>" })));

    struct Case {
        const char* path;
        const char* word;
        const char* text;
    };
    const Case cases[] = {
        { "~/Notes/각주.hwp", "okapi", "본문 각주참조[1] 계속\n\n[1] 출처 okapi 보고서\n" },
        { "~/Notes/paper.docx", "tapir", "Claim[1]\n\n[1] Source tapir\n" },
        { "~/Notes/essay.odt", "quokka", "Thesis[i]\n\n[i] Aside quokka\n" },
        { "~/Notes/memo.hwpx", "gecko", "메모[1]\n\n[1] 참고 gecko\n" },
    };
    Server server(home);
    int id = 1;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        for (int read = 0; read < 2; ++read) {
            auto [text, isError] = server.tool("local_extract_text", { { "path", test.path } }, ++id);
            EXPECT_FALSE(isError) << text;
            EXPECT_TRUE(text.ends_with("\n" + std::string(test.text))) << text;
        }
        auto [hits, searchFailed] = server.tool("local_search_files", { { "query", test.word }, { "kind", "document" } }, ++id);
        EXPECT_FALSE(searchFailed) << hits;
        EXPECT_TRUE(hits.starts_with(home.path() + std::string(test.path).substr(1) + "  (modified ")) << hits;
    }
}

}
}
