#include "ServerHarness.h"

#include "mcp/ToolCatalogue.h"

#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

// After each line, a marker ping shows whether the line itself was answered.
constexpr const char* kMarker = R"({"jsonrpc":"2.0","id":"marker","method":"ping"})";
constexpr const char* kMarkerAnswer = R"({"id":"marker","jsonrpc":"2.0","result":{}})";

std::string initializeAnswer(const std::string& version)
{
    return R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"instructions":")"
        + std::string(mcp::kServerInstructions) + R"(","protocolVersion":")" + version
        + R"(","serverInfo":{"name":"tarsel-nearkit","title":"Tarsel Nearkit","version":")" + mcp::serverVersion() + R"("}}})";
}

TEST(Dispatcher, AnswersEachLineExactly)
{
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> answer;
    } cases[] = {
        { "empty line is ignored", "", std::nullopt },
        { "spaces are not empty", "   ", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})" },
        { "batch array", R"([{"id":1,"method":"ping"}])", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})" },
        { "bare number", "7", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})" },
        { "broken JSON keeps no id", R"({"id":5,"method":"ping")", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})" },
        { "ping with text id", R"({"jsonrpc":"2.0","id":"a","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})" },
        { "ping without id", R"({"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})" },
        { "null id echoed", R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})" },
        { "number id echoed", R"({"id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})" },
        { "text id 7 stays text", R"({"id":"7","method":"ping"})", R"({"id":"7","jsonrpc":"2.0","result":{}})" },
        { "fractional id", R"({"id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})" },
        { "object id", R"({"id":{"k":[1]},"method":"ping"})", R"({"id":{"k":[1]},"jsonrpc":"2.0","result":{}})" },
        { "no method", R"({"id":1})", R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})" },
        { "non-text method", R"({"id":1,"method":5})", R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})" },
        { "letter case matters", R"({"id":2,"method":"Ping"})", R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":2,"jsonrpc":"2.0"})" },
        { "unknown notification", R"({"method":"notifications/initialized"})", std::nullopt },
        { "cancelled with an id is never answered", R"({"id":3,"method":"notifications/cancelled","params":{"requestId":99}})", std::nullopt },
        { "resources", R"({"id":4,"method":"resources/list"})", R"({"id":4,"jsonrpc":"2.0","result":{"resources":[]}})" },
        { "prompts", R"({"id":4,"method":"prompts/list","params":"junk"})", R"({"id":4,"jsonrpc":"2.0","result":{"prompts":[]}})" },
        { "initialize with a known version", R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})", initializeAnswer("2025-11-25") },
        { "initialize with an old known version", R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})", initializeAnswer("2024-11-05") },
        { "initialize with an unknown version", R"({"id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})", initializeAnswer("2025-06-18") },
        { "initialize with a non-text version", R"({"id":1,"method":"initialize","params":{"protocolVersion":20250618}})", initializeAnswer("2025-06-18") },
        { "initialize without params", R"({"id":1,"method":"initialize"})", initializeAnswer("2025-06-18") },
        { "invalid UTF-8 becomes a replacement character", "{\"id\":\"\xFF\",\"method\":\"ping\"}", "{\"id\":\"\uFFFD\",\"jsonrpc\":\"2.0\",\"result\":{}}" },
    };
    ServerHarness server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.send(c.line);
        server.send(kMarker);
        if (c.answer) {
            EXPECT_EQ(server.answer(), *c.answer);
        }
        EXPECT_EQ(server.answer(), kMarkerAnswer);
    }
}

TEST(Dispatcher, ListsTheCatalogueWhateverTheParams)
{
    ServerHarness server;
    server.send(R"({"id":9,"method":"tools/list","params":{"cursor":"abc"}})");
    auto answer = parseJson(*server.answer());
    ASSERT_TRUE(answer);
    const Json& result = (*answer)["result"];
    EXPECT_EQ(result.size(), 1u) << "no nextCursor";
    ASSERT_EQ(result["tools"].size(), 3u);
    EXPECT_EQ(result["tools"][0]["name"], "local_extract_text");
    EXPECT_EQ(result["tools"][1]["name"], "local_pdf_info");
    EXPECT_EQ(result["tools"][2]["name"], "local_search_files");
    EXPECT_EQ(result["tools"], mcp::toolCatalogue());
}

TEST(Dispatcher, CatalogueTextsAreExact)
{
    Json tools = mcp::toolCatalogue();
    // The texts an AI model reads and repeats to its user: every word true on this platform.
    EXPECT_EQ(tools[0]["title"], "Read a PDF, scan or image as text (on this computer)");
    EXPECT_EQ(tools[0]["description"],
        "Extract the text of a PDF, scanned PDF, image (png, jpg, heic, tiff\u2026), document (Word, OpenDocument, RTF, HWP, "
        "spreadsheet, slides, EPUB) or text file on this computer. Uses the PDF text layer, and Tesseract OCR (Korean and "
        "English) for scanned pages and images. Prefer this over reading a PDF or image directly: plain text uses far fewer "
        "tokens. For long PDFs call local_pdf_info first and read a page range. The file never leaves this computer.");
    EXPECT_EQ(tools[1]["description"],
        "Page count, title, author, outline (bookmarks with page numbers) and whether the first pages are scans, for a PDF "
        "on this computer. Fast: does not read the pages. Use it before local_extract_text on a long PDF to pick the pages "
        "you need.");
    EXPECT_EQ(tools[2]["title"], "Find files by words");
    EXPECT_EQ(tools[2]["description"],
        "Find files on this computer by words in their name or contents, using Nearkit's own file index. Returns paths, "
        "newest first. Then read one with local_extract_text.");
    EXPECT_EQ(std::string(mcp::kServerInstructions),
        "Tools that read files on this computer without uploading them: text from PDFs, scans and images (OCR, Korean and "
        "English), PDF page counts and outlines, file search. Prefer local_extract_text over reading PDFs or images "
        "directly to save tokens.");
    EXPECT_EQ(tools[0]["inputSchema"]["properties"]["pages"]["description"],
        "Pages to read, 1-based, e.g. \"1-3,7\" or \"10-\". For documents and text files a page is about 4,000 characters. Default: all pages.");
    EXPECT_EQ(tools[2]["inputSchema"]["properties"]["kind"]["enum"], Json::array({ "pdf", "image", "text", "document" }));
    EXPECT_EQ(tools[2]["inputSchema"]["properties"]["limit"],
        Json({ { "type", "integer" }, { "description", "Default 20" }, { "minimum", 1 }, { "maximum", 100 } }));
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool["name"].get<std::string>());
        EXPECT_EQ(tool["annotations"], Json({ { "readOnlyHint", true }, { "openWorldHint", false } }));
        EXPECT_EQ(tool.size(), 5u);
        EXPECT_EQ(tool["inputSchema"]["required"].size(), 1u);
    }
}

TEST(Dispatcher, RemembersTheLastClientName)
{
    ServerHarness server;
    auto nameAfter = [&](const std::string& line) {
        server.send(line);
        server.answer();
        return server.onMain([](mcp::MCPServer& s) { return s.clientName(); });
    };
    EXPECT_EQ(server.onMain([](mcp::MCPServer& s) { return s.clientName(); }), "unknown");
    EXPECT_EQ(nameAfter(R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":" Claude Code "}}})"), " Claude Code ");
    EXPECT_EQ(nameAfter(R"({"id":2,"method":"initialize","params":{"clientInfo":{"name":5}}})"), " Claude Code ");
    EXPECT_EQ(nameAfter(R"({"id":3,"method":"initialize"})"), " Claude Code ");
    EXPECT_EQ(nameAfter(R"({"id":4,"method":"initialize","params":{"clientInfo":{"name":"cursor"}}})"), "cursor");
}

TEST(Dispatcher, RequestKeysMatchNumbersAndTheirTexts)
{
    struct Case {
        Json id;
        const char* key;
    } cases[] = {
        { 7, "7" }, { "7", "7" }, { "abc", "abc" }, { -3, "-3" }, { 7.0, "7" }, { 1.5, "1.5" },
        { nullptr, "<null>" }, { Json::array({ 1, 2 }), "[1,2]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mcp::MCPServer::requestKey(c.id), c.key);
    }
}

}
}
