#include "pdf/PdfInfo.h"
#include "ServerHarness.h"

#include <atomic>
#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

std::string call(int id, const std::string& tool, const std::string& arguments)
{
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool
        + R"(","arguments":)" + arguments + "}}";
}

std::string toolAnswer(const std::string& id, const std::string& text, bool isError)
{
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":)" + compactJson(text)
        + R"(,"type":"text"}],"isError":)" + (isError ? "true" : "false") + "}}";
}

TEST(ToolCalls, ReadArgumentsAsDocumented)
{
    struct Case {
        const char* name;
        std::string line;
        std::string text;
        bool isError;
    } cases[] = {
        { "no tool name", R"({"id":1,"method":"tools/call"})", "Unknown tool .", true },
        { "unknown tool", call(1, "read_file", "{}"), "Unknown tool read_file.", true },
        { "summarizer is off whatever the arguments", call(1, "local_summarize", R"({"text":"x"})"), "local_summarize is turned off in this version.", true },
        { "arguments not an object", call(1, "local_extract_text", "[1]"), "Missing \"path\".", true },
        { "path of only spaces", call(1, "local_extract_text", R"({"path":" \t "})"), "Missing \"path\".", true },
        { "path not a text", call(1, "local_pdf_info", R"({"path":7})"), "Missing \"path\".", true },
        { "leading space kept", call(1, "local_extract_text", R"({"path":" 5"})"), "slept  5 pages=-", false },
        { "pages number", call(1, "local_extract_text", R"({"path":"1","pages":3})"), "slept 1 pages=3", false },
        { "pages negative number", call(1, "local_extract_text", R"({"path":"1","pages":-2})"), "slept 1 pages=-2", false },
        { "pages true means all", call(1, "local_extract_text", R"({"path":"1","pages":true})"), "slept 1 pages=-", false },
        { "pages blank passed on", call(1, "local_extract_text", R"({"path":"1","pages":"  "})"), "slept 1 pages=  ", false },
        { "engine failure", call(1, "local_pdf_info", R"({"path":"/x.pdf"})"), "No PDF at /x.pdf.", true },
        { "query missing", call(1, "local_search_files", R"({"limit":5})"), "Missing \"query\".", true },
        { "defaults", call(1, "local_search_files", R"({"query":" tax "})"), "query= tax  folder=- kind=- limit=20", false },
        { "limit text", call(1, "local_search_files", R"({"query":"q","limit":"5"})"), "query=q folder=- kind=- limit=5", false },
        { "limit fraction", call(1, "local_search_files", R"({"query":"q","limit":5.9})"), "query=q folder=- kind=- limit=5", false },
        { "limit padded text", call(1, "local_search_files", R"({"query":"q","limit":" 7 "})"), "query=q folder=- kind=- limit=7", false },
        { "limit boolean", call(1, "local_search_files", R"({"query":"q","limit":true})"), "query=q folder=- kind=- limit=20", false },
        { "limit garbage", call(1, "local_search_files", R"({"query":"q","limit":"abc"})"), "query=q folder=- kind=- limit=20", false },
        { "limit negative passed on", call(1, "local_search_files", R"({"query":"q","limit":"-3"})"), "query=q folder=- kind=- limit=-3", false },
        { "limit huge saturates", call(1, "local_search_files", R"({"query":"q","limit":1e300})"), "query=q folder=- kind=- limit=9223372036854775807", false },
        { "folder and kind as texts only", call(1, "local_search_files", R"({"query":"q","folder":"~/Documents","kind":5})"), "query=q folder=~/Documents kind=- limit=20", false },
        { "find: path first", call(1, "local_find_in_file", R"({"query":"q"})"), "Missing \"path\".", true },
        { "find: query missing", call(1, "local_find_in_file", R"({"path":"/a.pdf"})"), "Missing \"query\".", true },
        { "find: query of line breaks", call(1, "local_find_in_file", R"({"path":"/a.pdf","query":" \n\r\n "})"), "Missing \"query\".", true },
        { "find: defaults", call(1, "local_find_in_file", R"({"path":"/a.pdf","query":" tax "})"), "path=/a.pdf query= tax  pages=- limit=20", false },
        { "find: pages and limit", call(1, "local_find_in_file", R"({"path":"/a.pdf","query":"q","pages":3,"limit":"5"})"), "path=/a.pdf query=q pages=3 limit=5", false },
        { "find: limit below 1", call(1, "local_find_in_file", R"({"path":"/a.pdf","query":"q","limit":-3})"), "path=/a.pdf query=q pages=- limit=1", false },
        { "find: limit above 100", call(1, "local_find_in_file", R"({"path":"/a.pdf","query":"q","limit":1e300})"), "path=/a.pdf query=q pages=- limit=100", false },
    };
    ServerHarness server(sleepingEngines());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.send(c.line);
        EXPECT_EQ(server.answer(), toolAnswer("1", c.text, c.isError));
    }
}

TEST(ToolCalls, CallWithoutIdIsAnsweredWithNullId)
{
    ServerHarness server(sleepingEngines());
    server.send(R"({"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"1"}}})");
    EXPECT_EQ(server.answer(), toolAnswer("null", "slept 1 pages=-", false));
}

TEST(ToolCalls, FastRequestsOvertakeASlowCall)
{
    ServerHarness server(sleepingEngines());
    server.send(call(1, "local_extract_text", R"({"path":"1500"})"));
    server.send(R"({"id":2,"method":"ping"})");
    server.send(R"({"id":3,"method":"tools/list"})");
    EXPECT_EQ(server.answer(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_NE(server.answer()->find(R"("id":3)"), std::string::npos);
    EXPECT_EQ(server.answer(), toolAnswer("1", "slept 1500 pages=-", false));
}

TEST(ToolCalls, CancelledCallIsNeverAnswered)
{
    ServerHarness server(sleepingEngines());
    server.send(call(5, "local_extract_text", R"({"path":"20000"})"));
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":"5","reason":"user"}})");
    server.send(R"({"id":6,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":6,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(server.answer(300ms), std::nullopt);
    EXPECT_EQ(server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }), 0u);
}

TEST(ToolCalls, CancellingWhatIsNotRunningChangesNothing)
{
    ServerHarness server(sleepingEngines());
    server.send(call(1, "local_extract_text", R"({"path":"300"})"));
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":2}})");
    server.send(R"({"method":"notifications/cancelled"})");
    EXPECT_EQ(server.answer(), toolAnswer("1", "slept 300 pages=-", false));
}

TEST(ToolCalls, WorkThatSucceedsDespiteCancellationIsAnswered)
{
    std::atomic<bool> started = false;
    auto engines = sleepingEngines();
    engines.extractText = [&](const mcp::ExtractTextRequest&, std::stop_token stop) -> Result<std::string> {
        started = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        return std::string("finished anyway");
    };
    ServerHarness server(engines);
    server.send(call(1, "local_extract_text", R"({"path":"x"})"));
    while (!started)
        std::this_thread::sleep_for(1ms);
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":1}})");
    EXPECT_EQ(server.answer(), toolAnswer("1", "finished anyway", false));
}

TEST(ToolCalls, CallCancelledBeforeItStartsNeverRuns)
{
    std::atomic<int> runs = 0;
    auto engines = sleepingEngines();
    engines.pdfInfo = [&](const std::string&, std::stop_token) -> Result<std::string> {
        ++runs;
        return std::string("ran");
    };
    ServerHarness server(engines);
    // Four slow calls fill the harness's four workers, so the fifth waits in the queue.
    for (int id = 1; id <= 4; ++id)
        server.send(call(id, "local_extract_text", R"({"path":"400"})"));
    server.send(call(5, "local_pdf_info", R"({"path":"/a.pdf"})"));
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":5}})");
    for (int id = 1; id <= 4; ++id)
        EXPECT_NE(server.answer(), std::nullopt);
    EXPECT_EQ(server.answer(300ms), std::nullopt);
    EXPECT_EQ(runs, 0);
}

TEST(ToolCalls, ReusedIdKeepsBothCallsAnswered)
{
    ServerHarness server(sleepingEngines());
    server.send(call(1, "local_extract_text", R"({"path":"400"})"));
    server.send(call(1, "local_extract_text", R"({"path":"50"})"));
    EXPECT_EQ(server.answer(), toolAnswer("1", "slept 50 pages=-", false));
    EXPECT_EQ(server.answer(), toolAnswer("1", "slept 400 pages=-", false));
}

TEST(ToolCalls, ReusedIdLeavesTheNewerCallCancellable)
{
    ServerHarness server(sleepingEngines());
    server.send(call(1, "local_extract_text", R"({"path":"50"})"));
    server.send(call(1, "local_extract_text", R"({"path":"20000"})"));
    EXPECT_EQ(server.answer(), toolAnswer("1", "slept 50 pages=-", false));
    // The older call's end took the newer call's cancellation handle with it.
    EXPECT_EQ(server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }), 1u);
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":1}})");
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }), 0u) << "the newer call was not cancelled";
    server.send(R"({"id":2,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":2,"jsonrpc":"2.0","result":{}})") << "the cancelled call is never answered";
}

TEST(ToolCalls, EndOfInputWaitsForOutstandingAnswersOnly)
{
    {
        ServerHarness server(sleepingEngines(), nullptr, 5000ms);
        server.send(call(1, "local_extract_text", R"({"path":"200"})"));
        server.closeInput();
        EXPECT_EQ(server.answer(), toolAnswer("1", "slept 200 pages=-", false));
        EXPECT_TRUE(server.endedWithin(2s));
    }
    {
        ServerHarness server(sleepingEngines(), nullptr, 300ms);
        server.send(call(1, "local_extract_text", R"({"path":"3000"})"));
        server.closeInput();
        EXPECT_TRUE(server.endedWithin(2s)) << "the drain time bounds the wait";
    }
}

}
}
