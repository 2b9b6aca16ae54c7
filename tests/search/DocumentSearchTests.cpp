#include "search/SearchFixture.h"
#include "support/HwpBuilder.h"
#include "support/OfficeFixtures.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>

namespace nearkit::test {
namespace {

using Paths = std::vector<std::string>;

class DocumentSearchTest : public SearchFixture {
protected:
    std::string putZip(const std::string& relative, const Members& members)
    {
        std::string scratch = m_scratch.file("package");
        EXPECT_TRUE(zip::writeZip(scratch, members));
        return put(relative, readFile(scratch));
    }

    std::string putHwp(const std::string& relative, const std::vector<std::string>& sections, const hwp::FileOptions& options = {})
    {
        std::string scratch = m_scratch.file("document.hwp");
        EXPECT_TRUE(hwp::writeHwp(scratch, sections, options));
        return put(relative, readFile(scratch));
    }

private:
    TempFolder m_scratch;
};

TEST_F(DocumentSearchTest, FindsWordsInsideEveryNewKindOfDocument)
{
    Workbook workbook;
    workbook.sharedStrings = { "분기별매출", "ledger" };
    workbook.sheets = { { "S", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>" } };
    auto hwp = putHwp("docs/보고서.hwp", { hwp::paragraph(0, "결재 문서입니다") + hwp::table(0, { { "walrus", "x" } }) });
    auto shared = putHwp("docs/배포.hwp", { hwp::paragraph(0, "capybara 배포문서") }, { .distribution = true });
    auto old = put("docs/옛글.hwp", hwp3::file({ hwp3::paragraph(hwp3::text("quokka 옛문서")) }));
    auto xlsx = putZip("docs/book.xlsx", xlsxMembers(workbook));
    auto hwpx = putZip("docs/memo.hwpx", hwpxMembers({ "<hp:p><hp:run><hp:t>pelican 회의록</hp:t></hp:run></hp:p>" }));
    auto pptx = putZip("docs/deck.pptx", pptxMembers({ { slideTextShape("flamingo"), "narwhal notes" } }));
    auto epub = putZip("docs/novel.epub", epubMembers({ "<p>albatross</p>" }));
    auto ods = putZip("docs/sheet.ods", openDocumentMembers("application/vnd.oasis.opendocument.spreadsheet",
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"T\"><table:table-row><table:table-cell><text:p>heron</text:p></table:table-cell>"
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>"));
    // Written by LibreOffice (tests/data/documents/sources).
    auto xls = put("docs/old.xls", readFile(dataPath("documents/legacy-office.xls")));
    auto ppt = put("docs/old.ppt", readFile(dataPath("documents/legacy-office.ppt")));
    struct Case {
        const char* query;
        Paths expected;
    };
    const Case cases[] = {
        { "결재", { hwp } }, { "walrus", { hwp } }, { "capybara", { shared } }, { "배포문서", { shared } }, { "quokka", { old } },
        { "옛문서", { old } }, { "분기별", { xlsx } }, { "ledger", { xlsx } }, { "회의록", { hwpx } },
        { "flamingo", { pptx } }, { "narwhal", { pptx } }, { "albatross", { epub } }, { "heron", { ods } },
        { "김민준", { xls } }, { "hidden", { xls } }, { "speak", { ppt } }, { "늘었다", { ppt } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(find(c.query), c.expected);
        EXPECT_EQ(find(c.query, std::nullopt, "document"), c.expected);
        EXPECT_EQ(find(c.query, std::nullopt, "text"), Paths {});
    }
}

}
}
