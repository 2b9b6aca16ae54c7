#include "base/Json.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace nearkit {
namespace {

using namespace std::string_literals;

// The server as an AI app starts it, with a home of its own.
class Server {
public:
    explicit Server(const test::TempFolder& home)
        : m_process({ test::nearkitExecutable(), "--mcp" },
              { { "HOME", home.path() }, { "XDG_CONFIG_HOME", home.path() + "/.config" },
                  { "XDG_CACHE_HOME", home.path() + "/.cache" }, { "OMP_THREAD_LIMIT", "1" } })
    {
        send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})");
        m_process.readLine();
        send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    }

    void send(const std::string& line) { m_process.write(line + "\n"); }

    void callExtract(int id, const std::string& path, const std::string& pages = "")
    {
        Json arguments = { { "path", path } };
        if (!pages.empty())
            arguments["pages"] = pages;
        Json request = { { "jsonrpc", "2.0" }, { "id", id }, { "method", "tools/call" },
            { "params", { { "name", "local_extract_text" }, { "arguments", arguments } } } };
        send(request.dump(-1, ' ', false, Json::error_handler_t::replace));
    }

    Json answer()
    {
        auto line = m_process.readLine(std::chrono::seconds(60));
        if (!line)
            return Json();
        return parseJson(*line).value_or(Json());
    }

private:
    test::ChildProcess m_process;
};

struct Answer {
    std::string text;
    bool isError = false;
};

Answer toolAnswer(const Json& message)
{
    const Json& result = message.at("result");
    return { result.at("content").at(0).at("text").get<std::string>(), result.value("isError", false) };
}

TEST(ExtractTextEndToEnd, AnswersForEveryKindOfFile)
{
    test::TempFolder home;
    auto fixture = [](const char* name) { return test::readFile(test::dataPath(std::string("extract/") + name)); };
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
        { "~/Notes/blob.bin", "Unsupported file type .bin. Use a PDF, an image (png, jpg, heic, tiff, gif, bmp, webp), a Word or RTF document, or a plain text file.", "", true },
        { "~/Notes/pipe.txt", "Could not open the file: ~/Notes/pipe.txt", "", true },
        { "~/Notes/gone.docx", "File not found: ~/Notes/gone.docx", "", true },
        { "~/Notes", "This is a folder, not a file: ~/Notes. Use local_search_files with folder to find files in it.", "", true },
    };
    Server server(home);
    int id = 1;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        server.callExtract(id, test.path, "not, a page list");
        Json message = server.answer();
        ASSERT_TRUE(message.is_object());
        EXPECT_EQ(message.value("id", -1), id);
        ++id;
        Answer answer = toolAnswer(message);
        EXPECT_EQ(answer.isError, test.isError);
        EXPECT_EQ(answer.text.substr(0, std::string_view(test.header).size()), test.header) << answer.text;
        EXPECT_NE(answer.text.find(test.contains), std::string::npos) << answer.text;
    }
}

TEST(ExtractTextEndToEnd, StaysResponsiveWhileALargeTextFileIsRead)
{
    test::TempFolder home;
    std::string line = "한국어 문장과 English words on one line of a long log.\n";
    std::string big;
    big.reserve(64 << 20);
    while (big.size() < (64 << 20))
        big += line;
    home.write("big.log", big);
    big.clear();
    big.shrink_to_fit();

    Server server(home);
    server.callExtract(1, home.path() + "/big.log");
    server.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    Json first = server.answer();
    Json second = server.answer();
    EXPECT_EQ(first.value("id", -1), 2) << "ping waited for the extraction";
    ASSERT_EQ(second.value("id", -1), 1);
    Answer answer = toolAnswer(second);
    EXPECT_FALSE(answer.isError);
    EXPECT_EQ(answer.text.rfind("[text, pages 1 of 1, ", 0), 0u) << answer.text.substr(0, 200);
}

}
}
