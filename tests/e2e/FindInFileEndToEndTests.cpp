// local_find_in_file as AI apps meet it: the exact answers of a real `nearkit --mcp` for each kind
// of file it reads, and for the arguments it refuses.
#include "McpSession.h"
#include "support/HwpBuilder.h"
#include "support/OfficeFixtures.h"
#include "support/PdfFixtures.h"
#include "wrap/zip/ZipArchive.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace nearkit::test {
namespace {

// About 1,200 characters a paragraph: four to a page of a document or text file.
std::string paragraph(int number, const std::string& words)
{
    std::string text = "Paragraph " + std::to_string(number) + " " + words + ".";
    while (text.size() < 1200)
        text += " Filler sentence about nothing much.";
    return text;
}

std::string docx(const std::vector<std::string>& paragraphs)
{
    std::string body;
    for (const auto& text : paragraphs)
        body += "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        + body + "</w:body></w:document>";
}

TEST(FindInFileEndToEnd, AnswersForEveryKindOfFile)
{
    TempFolder home;

    PdfBuilder pdf;
    pdf.addTextPage({ "Quarterly summary", "Nothing to see here." });
    pdf.addTextPage({ "The walrus invoice is due", "on the first of May." });
    pdf.addTextPage({ "Walrus, walrus and WALRUS:", "the invoice again." });
    home.write("Docs/report.pdf", pdf.build());

    PdfBuilder scan;
    scan.addTextPage({ "Cover page" });
    addScannedPage(scan, { "LEASE AGREEMENT", "RENT IS DUE" });
    home.write("Docs/scan.pdf", scan.build());

    std::vector<std::string> paragraphs;
    for (int number = 1; number <= 12; ++number)
        paragraphs.push_back(paragraph(number, number == 6 ? "names the pelican budget" : "says little"));
    ASSERT_TRUE(zip::writeZip(home.write("Docs/memo.docx", ""),
        { { "[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)" },
            { "word/document.xml", docx(paragraphs) } }));

    ASSERT_TRUE(hwp::writeHwp(home.write("Docs/결재.hwp", ""),
        { hwp::paragraph(0, "분기 보고서를 제출합니다") + hwp::table(0, { { "지역", "매출" }, { "서울", "12.50" } }) }));

    Workbook workbook;
    workbook.sharedStrings = { "Region", "ledger" };
    workbook.sheets = { { "Sales", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>12.5</v></c></row>" } };
    ASSERT_TRUE(zip::writeZip(home.write("Docs/book.xlsx", ""), xlsxMembers(workbook)));

    std::string log;
    for (int number = 1; number <= 12; ++number)
        log += paragraph(number, number == 2 || number == 11 ? "mentions ＡＣＭＥ Corp" : "is quiet") + "\n";
    home.write("Docs/notes.txt", log);

    home.write("Docs/sign.png", readFile(dataPath("extract/text-line.png")));

    struct Case {
        const char* name;
        Json arguments;
        const char* answer;
        bool isError;
    };
    const Case cases[] = {
        { "text PDF, best page first", { { "path", "~/Docs/report.pdf" }, { "query", "walrus invoice" } },
            "[pdf-text, pages 1-3 of 3 searched: 2 hold \"walrus invoice\"]\n"
            "page 3: Walrus, walrus and WALRUS: the invoice again.\n"
            "page 2: The walrus invoice is due on the first of May.\n"
            "Read them with local_extract_text pages \"2-3\".",
            false },
        { "text PDF, limit", { { "path", "~/Docs/report.pdf" }, { "query", "walrus" }, { "limit", 1 } },
            "[pdf-text, pages 1-3 of 3 searched: 2 hold \"walrus\"]\n"
            "page 3: Walrus, walrus and WALRUS: the invoice again.\n"
            "Read them with local_extract_text pages \"3\". 1 more page holds it too: ask with a larger limit (at most 100) or "
            "fewer pages to list them.",
            false },
        { "text PDF, pages", { { "path", "~/Docs/report.pdf" }, { "query", "walrus" }, { "pages", "1-2" } },
            "[pdf-text, pages 1-2 of 3 searched: 1 holds \"walrus\"]\n"
            "page 2: The walrus invoice is due on the first of May.\n"
            "Read them with local_extract_text pages \"2\".",
            false },
        { "text PDF, no match", { { "path", "~/Docs/report.pdf" }, { "query", "narwhal" } },
            "No page of ~/Docs/report.pdf holds \"narwhal\".", false },
        { "scanned page", { { "path", "~/Docs/scan.pdf" }, { "query", "rent" } },
            "[pdf-text+ocr, pages 1-2 of 2 searched: 1 holds \"rent\"]\n"
            "page 2: LEASE AGREEMENT RENT IS DUE\n"
            "Read them with local_extract_text pages \"2\".",
            false },
        { "document pages", { { "path", "~/Docs/memo.docx" }, { "query", "pelican" } },
            "[text, pages 1-4 of 4 searched: 1 holds \"pelican\"]\n"
            "page 2: …sentence about nothing much. Paragraph 6 names the pelican budget. Filler sentence about nothing much. "
            "Filler sentence about nothing much. Filler sentence…\n"
            "Read them with local_extract_text pages \"2\".",
            false },
        { "HWP, a Korean word inside a longer one", { { "path", "~/Docs/결재.hwp" }, { "query", "보고서 서울" } },
            "[text, pages 1 of 1 searched: 1 holds \"보고서 서울\"]\n"
            "page 1: 분기 보고서를 제출합니다 지역 매출 서울 12.50\n"
            "Read them with local_extract_text pages \"1\".",
            false },
        { "spreadsheet", { { "path", "~/Docs/book.xlsx" }, { "query", "LEDGER" } },
            "[text, pages 1 of 1 searched: 1 holds \"LEDGER\"]\n"
            "page 1: Sheet: Sales Region ledger 12.5\n"
            "Read them with local_extract_text pages \"1\".",
            false },
        { "text file, full-width letters", { { "path", "~/Docs/notes.txt" }, { "query", "acme" } },
            "[text, pages 1-4 of 4 searched: 2 hold \"acme\"]\n"
            "page 1: …Filler sentence about nothing much. Paragraph 2 mentions ＡＣＭＥ Corp. Filler sentence about nothing much. "
            "Filler sentence about nothing much. Filler sentence…\n"
            "page 4: …sentence about nothing much. Paragraph 11 mentions ＡＣＭＥ Corp. Filler sentence about nothing much. Filler "
            "sentence about nothing much. Filler sentence about…\n"
            "Read them with local_extract_text pages \"1,4\".",
            false },
        { "image", { { "path", "~/Docs/sign.png" }, { "query", "page" } },
            "[ocr, pages 1 of 1 searched: 1 holds \"page\"]\n"
            "page 1: FIRST PAGE 첫째\n"
            "Read them with local_extract_text pages \"1\".",
            false },
        { "missing file", { { "path", "~/Docs/gone.pdf" }, { "query", "x" } }, "File not found: ~/Docs/gone.pdf", true },
        { "folder", { { "path", "~/Docs" }, { "query", "x" } },
            "This is a folder, not a file: ~/Docs. Use local_search_files with folder to find files in it.", true },
        { "page out of range", { { "path", "~/Docs/report.pdf" }, { "query", "x" }, { "pages", "9" } },
            "The file has 3 pages; page 9 does not exist.", true },
        { "query without words", { { "path", "~/Docs/report.pdf" }, { "query", "?!" } },
            "The query \"?!\" holds no letter or digit, and only words can be found. Give the words that the pages must hold.", true },
        { "query too long", { { "path", "~/Docs/report.pdf" }, { "query", std::string(1001, 'w') } },
            "The query is 1001 characters long; at most 1000 are allowed. Give the few words that the pages must hold.", true },
        { "query blank", { { "path", "~/Docs/report.pdf" }, { "query", " \n " } }, "Missing \"query\".", true },
    };
    Server server(home);
    int id = 1;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto [text, isError] = server.tool("local_find_in_file", test.arguments, ++id);
        EXPECT_EQ(text, test.answer);
        EXPECT_EQ(isError, test.isError);
    }
}

// A file saved over (a new file renamed onto its path, as editors save) while it is searched: each
// answer comes from one version, so every page of the version read holds the word or none does.
// The renames run on their own thread for as long as the searches last; whichever moments they
// meet, the rule holds.
TEST(FindInFileEndToEnd, AFileReplacedWhileSearchedAnswersFromOneVersion)
{
    TempFolder home;
    // Pages that each hold `word`: four or more of a document or text file, three of a PDF.
    auto paragraphs = [](const std::string& word) {
        std::vector<std::string> list;
        for (int number = 1; number <= 16; ++number)
            list.push_back(paragraph(number, "carries the " + word));
        return list;
    };
    auto text = [&](const std::string& word) {
        std::string joined;
        for (const auto& line : paragraphs(word))
            joined += line + "\n";
        return joined;
    };
    auto document = [&](const std::string& word) {
        std::string path = home.write("scratch.docx", "");
        EXPECT_TRUE(zip::writeZip(path,
            { { "[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)" },
                { "word/document.xml", docx(paragraphs(word)) } }));
        return readFile(path);
    };
    auto pdf = [](const std::string& word) {
        PdfBuilder builder;
        for (int page = 0; page < 3; ++page)
            builder.addTextPage({ "This page carries the " + word + " word" });
        return builder.build();
    };
    struct Kind {
        std::string name;   // of the file searched
        std::string alpha, beta;
    };
    const Kind kinds[] = {
        { "saved.txt", text("alpha"), text("beta") },
        { "saved.docx", document("alpha"), document("beta") },
        { "saved.pdf", pdf("alpha"), pdf("beta") },
    };
    Server server(home);
    int id = 1;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::string target = home.write(kind.name, kind.alpha);
        const std::string versions[] = { home.write("alpha-" + kind.name, kind.alpha), home.write("beta-" + kind.name, kind.beta) };
        // Every page of the alpha version, as an answer about the file left alone names them.
        auto [whole, wholeFailed] = server.tool("local_find_in_file", { { "path", "~/alpha-" + kind.name }, { "query", "alpha" } }, ++id);
        ASSERT_FALSE(wholeFailed) << whole;
        const std::string all = whole.substr(whole.rfind('\n') + 1);
        ASSERT_TRUE(all.starts_with("Read them with local_extract_text pages \"1-")) << whole;
        std::atomic<bool> searching { true };
        std::thread saver([&] {
            for (int round = 0; searching; ++round) {
                std::filesystem::copy_file(versions[round % 2], target + ".new", std::filesystem::copy_options::overwrite_existing);
                std::filesystem::rename(target + ".new", target);
            }
        });
        const std::string none = "No page of ~/" + kind.name + " holds \"alpha\".";
        for (int round = 0; round < 30; ++round) {
            auto [answer, failed] = server.tool("local_find_in_file", { { "path", "~/" + kind.name }, { "query", "alpha" } }, ++id);
            EXPECT_FALSE(failed) << answer;
            EXPECT_TRUE(answer == none || answer.ends_with(all)) << answer;
        }
        searching = false;
        saver.join();
    }
}

// Whatever local_extract_text reads as page N is what local_find_in_file calls page N.
TEST(FindInFileEndToEnd, PageNumbersAreThoseOfLocalExtractText)
{
    TempFolder home;
    std::string log;
    for (int number = 1; number <= 40; ++number)
        log += paragraph(number, "entry " + std::to_string(number) + (number % 9 == 0 ? " carries the heron" : "")) + "\n";
    home.write("long.txt", log);

    Server server(home);
    auto [found, failed] = server.tool("local_find_in_file", { { "path", "~/long.txt" }, { "query", "heron" } });
    ASSERT_FALSE(failed) << found;
    size_t at = found.find("pages \"");
    ASSERT_NE(at, std::string::npos) << found;
    std::string pages = found.substr(at + 7, found.find('"', at + 7) - at - 7);
    EXPECT_EQ(pages, "3,6,9,12");

    auto [text, extractFailed] = server.tool("local_extract_text", { { "path", "~/long.txt" }, { "pages", pages } }, 2);
    ASSERT_FALSE(extractFailed) << text;
    for (int number : { 9, 18, 27, 36 })
        EXPECT_NE(text.find("entry " + std::to_string(number) + " carries the heron"), std::string::npos) << number;
}

}
}
