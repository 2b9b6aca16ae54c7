#include "ServerHarness.h"

#include "support/Eventually.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>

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
        { "leading space kept", call(1, "local_extract_text", R"({"path":" 5"})"), "passed  5 pages=-", false },
        { "pages number", call(1, "local_extract_text", R"({"path":"1","pages":3})"), "passed 1 pages=3", false },
        { "pages negative number", call(1, "local_extract_text", R"({"path":"1","pages":-2})"), "passed 1 pages=-2", false },
        { "pages true means all", call(1, "local_extract_text", R"({"path":"1","pages":true})"), "passed 1 pages=-", false },
        { "pages blank passed on", call(1, "local_extract_text", R"({"path":"1","pages":"  "})"), "passed 1 pages=  ", false },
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
    ServerHarness server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.send(c.line);
        EXPECT_EQ(server.answer(), toolAnswer("1", c.text, c.isError));
    }
}

TEST(ToolCalls, CallWithoutIdIsAnsweredWithNullId)
{
    ServerHarness server;
    server.send(R"({"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"1"}}})");
    EXPECT_EQ(server.answer(), toolAnswer("null", "passed 1 pages=-", false));
}

TEST(ToolCalls, FastRequestsOvertakeASlowCall)
{
    ServerHarness server;
    server.gates().close("slow");
    server.send(call(1, "local_extract_text", R"({"path":"slow"})"));
    server.send(R"({"id":2,"method":"ping"})");
    server.send(R"({"id":3,"method":"tools/list"})");
    EXPECT_EQ(server.answer(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_NE(server.answer()->find(R"("id":3)"), std::string::npos);
    server.gates().open("slow");
    EXPECT_EQ(server.answer(), toolAnswer("1", "passed slow pages=-", false));
}

TEST(ToolCalls, CancelledCallIsNeverAnswered)
{
    ServerHarness server;
    server.gates().close("never");
    server.send(call(5, "local_extract_text", R"({"path":"never"})"));
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":"5","reason":"user"}})");
    server.send(R"({"id":6,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":6,"jsonrpc":"2.0","result":{}})");
    // The call leaves the running ones when its end is decided; an answer would come before the
    // answer to anything asked after that.
    EXPECT_TRUE(eventually([&] { return server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }) == 0; }));
    server.send(R"({"id":7,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":7,"jsonrpc":"2.0","result":{}})");
}

TEST(ToolCalls, CancellingWhatIsNotRunningChangesNothing)
{
    ServerHarness server;
    server.gates().close("slow");
    server.send(call(1, "local_extract_text", R"({"path":"slow"})"));
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":2}})");
    server.send(R"({"method":"notifications/cancelled"})");
    // Both notices are handled before the gate opens: the ping is answered after them.
    server.send(R"({"id":3,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":3,"jsonrpc":"2.0","result":{}})");
    server.gates().open("slow");
    EXPECT_EQ(server.answer(), toolAnswer("1", "passed slow pages=-", false));
}

TEST(ToolCalls, WorkThatSucceedsDespiteCancellationIsAnswered)
{
    std::latch started(1);
    mcp::ToolEngines engines;
    engines.extractText = [&](const mcp::ExtractTextRequest&, std::stop_token stop) -> Result<std::string> {
        started.count_down();
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, stop, [] { return false; });
        return std::string("finished anyway");
    };
    ServerHarness server(engines);
    server.send(call(1, "local_extract_text", R"({"path":"x"})"));
    started.wait();
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":1}})");
    EXPECT_EQ(server.answer(), toolAnswer("1", "finished anyway", false));
}

TEST(ToolCalls, CallCancelledBeforeItStartsNeverRuns)
{
    std::atomic<int> runs = 0;
    mcp::ToolEngines engines;
    engines.pdfInfo = [&](const std::string&, std::stop_token) -> Result<std::string> {
        ++runs;
        return std::string("ran");
    };
    ServerHarness server(engines);
    // Four calls held at a gate fill the harness's four workers, so the fifth waits in the queue.
    server.gates().close("busy");
    for (int id = 1; id <= 4; ++id)
        server.send(call(id, "local_extract_text", R"({"path":"busy"})"));
    ASSERT_TRUE(server.gates().awaitWaiting("busy", 4));
    server.send(call(5, "local_pdf_info", R"({"path":"/a.pdf"})"));
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":5}})");
    server.send(R"({"id":6,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":6,"jsonrpc":"2.0","result":{}})");
    server.gates().open("busy");
    for (int id = 1; id <= 4; ++id)
        EXPECT_NE(server.answer(), std::nullopt);
    // The fifth call has ended once it leaves the running ones; anything it said would come first.
    EXPECT_TRUE(eventually([&] { return server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }) == 0; }));
    server.send(R"({"id":7,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":7,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(runs, 0);
}

TEST(ToolCalls, ReusedIdKeepsBothCallsAnswered)
{
    ServerHarness server;
    server.gates().close("older");
    server.send(call(1, "local_extract_text", R"({"path":"older"})"));
    server.send(call(1, "local_extract_text", R"({"path":"newer"})"));
    EXPECT_EQ(server.answer(), toolAnswer("1", "passed newer pages=-", false));
    server.gates().open("older");
    EXPECT_EQ(server.answer(), toolAnswer("1", "passed older pages=-", false));
}

TEST(ToolCalls, ReusedIdLeavesTheNewerCallCancellable)
{
    ServerHarness server;
    server.gates().close("older");
    server.gates().close("never");
    server.send(call(1, "local_extract_text", R"({"path":"older"})"));
    server.send(call(1, "local_extract_text", R"({"path":"never"})"));
    // Both run before the older one may end.
    ASSERT_TRUE(server.gates().awaitWaiting("older"));
    ASSERT_TRUE(server.gates().awaitWaiting("never"));
    server.gates().open("older");
    EXPECT_EQ(server.answer(), toolAnswer("1", "passed older pages=-", false));
    // The older call's end took the newer call's cancellation handle with it.
    EXPECT_EQ(server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }), 1u);
    server.send(R"({"method":"notifications/cancelled","params":{"requestId":1}})");
    EXPECT_TRUE(eventually([&] { return server.onMain([](mcp::MCPServer& s) { return s.runningCalls(); }) == 0; }))
        << "the newer call was not cancelled";
    server.send(R"({"id":2,"method":"ping"})");
    EXPECT_EQ(server.answer(), R"({"id":2,"jsonrpc":"2.0","result":{}})") << "the cancelled call is never answered";
}

TEST(ToolCalls, EndOfInputWaitsForOutstandingAnswersOnly)
{
    {
        // A drain time the test would never see end.
        ServerHarness server({}, nullptr, 10min);
        server.gates().close("slow");
        server.send(call(1, "local_extract_text", R"({"path":"slow"})"));
        ASSERT_TRUE(server.gates().awaitWaiting("slow"));
        server.closeInput();
        server.gates().open("slow");
        EXPECT_EQ(server.answer(), toolAnswer("1", "passed slow pages=-", false));
        EXPECT_TRUE(server.endedWithin(60s));
    }
    {
        // A call that never ends unless cancelled: only the drain time can end the wait.
        ServerHarness server({}, nullptr, 300ms);
        server.gates().close("never");
        server.send(call(1, "local_extract_text", R"({"path":"never"})"));
        server.closeInput();
        EXPECT_TRUE(server.endedWithin(60s)) << "the drain time bounds the wait";
    }
}

TEST(ToolCalls, TheDrainTimeCountsFromWhenEveryLineReadIsWithTheServer)
{
    // A line still waiting to be parsed when input ends (here held back by the main thread, as
    // a 10 MB line is by its parse on a loaded machine) has had none of the drain time: even a
    // drain time of nothing leaves it its answer.
    std::string longPing = R"({"id":1,"method":"ping","params":{"pad":")" + std::string(10 * 1024 * 1024, 'x') + R"("}})";
    ServerHarness server({}, nullptr, 0ms);
    server.holdMainAt("main");
    ASSERT_TRUE(server.gates().awaitWaiting("main"));
    server.send(longPing);
    server.send(R"({"id":2,"method":"ping"})");
    server.closeInput();
    server.gates().open("main");
    EXPECT_EQ(server.answer(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(server.answer(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_TRUE(server.endedWithin(60s));
}

}
}
