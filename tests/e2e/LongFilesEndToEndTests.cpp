#include "McpSession.h"

#include "wrap/zip/ZipArchive.h"

#include <cstdlib>
#include <numeric>

namespace nearkit::test {
namespace {

constexpr int kParagraphs = 5000;   // about 100 pages of 4000 characters

std::string paragraph(int number)
{
    return "Paragraph " + std::to_string(number) + " of the long letter, with words enough to fill a line of text.";
}

std::string longDocx(const std::string& path)
{
    std::string body;
    for (int number = 1; number <= kParagraphs; ++number)
        body += "<w:p><w:r><w:t>" + paragraph(number) + "</w:t></w:r></w:p>";
    std::string document = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        + body + "</w:body></w:document>";
    EXPECT_TRUE(zip::writeZip(path, {
        { "[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)" },
        { "word/document.xml", document },
    }));
    return path;
}

std::string longOdt(const std::string& path)
{
    std::string body;
    for (int number = 1; number <= kParagraphs; ++number)
        body += "<text:p>" + paragraph(number) + "</text:p>";
    std::string content = R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)"
        + body + "</office:text></office:body></office:document-content>";
    EXPECT_TRUE(zip::writeZip(path, { { "mimetype", "application/vnd.oasis.opendocument.text" }, { "content.xml", content } }));
    return path;
}

// Numbered lines of Korean in code page 949, 60,000 characters and more.
int writeKoreanCp949(TempFolder& home, const std::string& name)
{
    std::string korean = readFile(dataPath("extract/korean-cp949.txt"));   // two lines, 20 characters each
    korean.erase(korean.find('\n'));
    std::string bytes;
    int lines = 0;
    for (int64_t characters = 0; characters < 60000; characters += 32) {
        std::string number = std::to_string(++lines);
        bytes += "Paragraph " + number + " " + korean + "\n";
    }
    home.write(name, bytes);
    return lines;
}

// The closing note of an answer that names pages still to read ("[Cut at … characters…" or
// "[Stopped early…", ending in Read the rest with pages "…".]), and where it starts.
struct ClosingNote {
    size_t start = 0;
    bool cut = false;
    std::string pages;
};

std::optional<ClosingNote> closingNote(const std::string& body)
{
    static constexpr std::string_view kRest = "Read the rest with pages \"";
    static constexpr std::string_view kEnd = "\".]";
    size_t start = body.rfind("\n\n[");
    size_t rest = body.rfind(kRest);
    if (!body.ends_with(kEnd) || start == std::string::npos || rest == std::string::npos || rest < start)
        return std::nullopt;
    std::string_view kind = std::string_view(body).substr(start + 3);
    bool cut = kind.starts_with("Cut at ");
    if (!cut && !kind.starts_with("Stopped early"))
        return std::nullopt;
    size_t from = rest + kRest.size();
    return ClosingNote { start, cut, body.substr(from, body.size() - kEnd.size() - from) };
}

// The numbers of the "Paragraph N " lines of a text, in order.
void appendParagraphNumbers(std::string_view text, std::vector<int>& numbers)
{
    static constexpr std::string_view kParagraph = "Paragraph ";
    for (size_t at = text.find(kParagraph); at != std::string_view::npos; at = text.find(kParagraph, at + 1)) {
        size_t digits = at + kParagraph.size();
        size_t end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end > digits && end < text.size() && text[end] == ' ')
            numbers.push_back(std::stoi(std::string(text.substr(digits, end - digits))));
    }
}

// Reads a file as an AI app does: the first call without pages, then each note's pages, until an
// answer has no note. Gives the paragraph numbers in the order sent; the part of a page that a
// cut fell in is left out, because the note names that page again (as the first it names).
std::vector<int> readByFollowingTheNotes(Server& server, const std::string& path)
{
    std::vector<int> numbers;
    std::optional<std::string> pages;
    for (int call = 0; call < 100; ++call) {
        Json arguments { { "path", path } };
        if (pages)
            arguments["pages"] = *pages;
        auto [answer, isError] = server.tool("local_extract_text", arguments);
        EXPECT_FALSE(isError) << answer;
        if (isError)
            break;
        std::string body = answer.substr(answer.find('\n') + 1);
        pages.reset();
        if (auto note = closingNote(body)) {
            pages = note->pages;
            body.erase(note->start);
            // A cut inside the last page sent names it again; a document's own pages end whole.
            size_t lastPage = body.rfind("--- page ");
            if (note->cut && lastPage != std::string::npos && std::atoi(body.c_str() + lastPage + 9) == std::atoi(note->pages.c_str()))
                body.erase(lastPage);
        }
        appendParagraphNumbers(body, numbers);
        if (!pages)
            return numbers;
    }
    ADD_FAILURE() << "the notes never ended";
    return numbers;
}

TEST(LongFilesEndToEnd, FollowingTheNotesReadsEveryParagraphOnceInOrder)
{
    TempFolder home;
    int koreanLines = writeKoreanCp949(home, "korean.txt");
    struct Case {
        std::string path;
        int paragraphs;
        const char* header;
    };
    const Case cases[] = {
        { longDocx(home.file("letter.docx")), kParagraphs, "[text, pages 1-" },
        { longOdt(home.file("letter.odt")), kParagraphs, "[text, pages 1-" },
        { home.file("korean.txt"), koreanLines, "[text (cp949), pages 1-" },
    };
    Server server(home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto [first, isError] = server.tool("local_extract_text", { { "path", c.path } });
        EXPECT_TRUE(first.starts_with(c.header)) << first.substr(0, 100);
        std::vector<int> expected(static_cast<size_t>(c.paragraphs));
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(readByFollowingTheNotes(server, c.path), expected);
    }
}

TEST(LongFilesEndToEnd, PagesOfATextFileAreSelectedLikeAPdfs)
{
    TempFolder home;
    std::string text;
    for (int number = 1; number <= 400; ++number)
        text += paragraph(number) + "\n";
    home.write("notes.txt", text);
    home.write("short.txt", "one page\n");
    Server server(home);
    struct Case {
        const char* path;
        const char* pages;
        const char* starts;   // the answer's start, up to the time when there is a header
        const char* body;     // how the text after the header begins
        bool isError;
    };
    const Case cases[] = {
        // Pages end at a line feed: page 2 begins with a whole paragraph.
        { "~/notes.txt", "2", "[text, pages 2 of 8, 3982 characters, ", "Paragraph 54 of", false },
        { "~/notes.txt", "3,1", "[text, pages 3,1 of 8, 7950 characters, ", "--- page 3 ---\nParagraph 107 of", false },
        { "~/notes.txt", "9", "The file has 8 pages; page 9 does not exist.", "", true },
        { "~/notes.txt", "x", "Bad page \"x\". Use numbers like 1-3,7.", "", true },
        { "~/short.txt", "x", "[text, pages 1 of 1, 9 characters, ", "one page\n", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.pages);
        auto [answer, isError] = server.tool("local_extract_text", { { "path", c.path }, { "pages", c.pages } });
        EXPECT_EQ(isError, c.isError);
        EXPECT_TRUE(answer.starts_with(c.starts)) << answer.substr(0, 200);
        if (!c.isError) {
            EXPECT_TRUE(answer.substr(answer.find('\n') + 1).starts_with(c.body)) << answer.substr(0, 200);
        }
    }
}

}
}
