#include "McpSession.h"

#include <sys/stat.h>

namespace nearkit::test {
namespace {

using namespace std::string_literals;

TEST(ExtractTextEndToEnd, AnswersForEveryKindOfFile)
{
    TempFolder home;
    auto fixture = [](const char* name) { return readFile(dataPath(std::string("extract/") + name)); };
    home.write("Notes/plan.md", "# Plan\nship it\n");
    home.write("Notes/korean.txt", fixture("korean-cp949.txt"));
    home.write("Notes/wide.txt", fixture("utf16-le-bom.txt"));
    home.write("Notes/western.txt", fixture("western-1252.txt"));
    home.write("Notes/table.docx", fixture("table.docx"));
    home.write("Notes/table.odt", fixture("table.odt"));
    home.write("Notes/fields.doc", fixture("fields.doc"));
    home.write("Notes/korean.rtf", fixture("korean.rtf"));
    home.write("Notes/Letter.rtfd/TXT.rtf", fixture("letter.rtfd/TXT.rtf"));
    home.write("Notes/scan.png", fixture("text-line.png"));
    home.write("Notes/photo.heic", fixture("text-line.heic"));
    home.write("Notes/blob.bin", "\x01\x02\0\x03"s);
    ASSERT_EQ(mkfifo((home.path() + "/Notes/pipe.txt").c_str(), 0600), 0);

    struct Case {
        const char* path;
        const char* header;    // the answer's first line up to the character count
        const char* contains;
        bool isError;
    };
    const Case cases[] = {
        { "~/Notes/plan.md", "[text, pages 1 of 1, 15 characters", "# Plan\nship it", false },
        { "~/Notes/korean.txt", "[text (cp949), pages 1 of 1,", "똠방각하", false },
        { "~/Notes/wide.txt", "[text (utf-16), pages 1 of 1,", "Hello, 세계 😀", false },
        { "~/Notes/western.txt", "[text (windows-1252), pages 1 of 1,", "Café", false },
        { "~/Notes/table.docx", "[text, pages 1 of 1,", "Region\t매출\nSeoul\t12.50", false },
        { "~/Notes/table.odt", "[text, pages 1 of 1,", "Region\t매출\nSeoul\t12.50", false },
        { "~/Notes/fields.doc", "[text, pages 1 of 1,", "See the full report online.", false },
        { "~/Notes/korean.rtf", "[text, pages 1 of 1,", "한글 문서", false },
        { "~/Notes/Letter.rtfd", "[text, pages 1 of 1,", "Dear Jane,", false },
        { "~/Notes/scan.png", "[ocr, pages 1 of 1,", "FIRST PAGE", false },
        { "~/Notes/photo.heic", "[ocr, pages 1 of 1,", "FIRST PAGE", false },
        { "~/Notes/blob.bin", "Unsupported file type .bin. Use a PDF, an image (png, jpg, jpeg, heic, heif, tif, tiff, gif, bmp, webp), a Word, OpenDocument or RTF document (docx, doc, odt, rtfd, rtf), an HWP document (hwp, hwpx), a spreadsheet (xlsx, ods), a presentation (pptx, odp), an EPUB e-book, or a plain text file.", "", true },
        { "~/Notes/pipe.txt", "Could not open the file: ~/Notes/pipe.txt", "", true },
        { "~/Notes/gone.docx", "File not found: ~/Notes/gone.docx", "", true },
        { "~/Notes", "This is a folder, not a file: ~/Notes. Use local_search_files with folder to find files in it.", "", true },
    };
    Server server(home);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        // The pages text is ignored for every file that is not a PDF, even when it is malformed.
        auto [text, isError] = server.tool("local_extract_text", { { "path", test.path }, { "pages", "not, a page list" } });
        EXPECT_EQ(isError, test.isError);
        EXPECT_TRUE(text.starts_with(test.header)) << text;
        EXPECT_NE(text.find(test.contains), std::string::npos) << text;
    }
}

TEST(ExtractTextEndToEnd, StaysResponsiveWhileALargeTextFileIsRead)
{
    TempFolder home;
    std::string line = "한국어 문장과 English words on one line of a long log.\n";
    std::string big;
    big.reserve(64 << 20);
    while (big.size() < (64 << 20))
        big += line;
    home.write("big.log", big);
    big.clear();
    big.shrink_to_fit();

    Server server(home);
    ASSERT_TRUE(server.process().write(Server::toolRequest("local_extract_text", { { "path", home.file("big.log") } }, 1) + "\n"));
    Json first = server.call(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    Json second = server.answer();
    EXPECT_EQ(first.value("id", -1), 2) << "ping waited for the extraction";
    ASSERT_EQ(second.value("id", -1), 1);
    auto [text, isError] = Server::toolResult(second);
    EXPECT_FALSE(isError);
    EXPECT_TRUE(text.starts_with("[text, pages 1-")) << text.substr(0, 200);
}

}
}
