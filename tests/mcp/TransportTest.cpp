#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include "base/Json.h"

#include <gtest/gtest.h>
#include <set>

namespace nearkit::test {
namespace {

// A real `nearkit --mcp` with a temporary home, so the usage log lands there. Without a
// display, a start that is not server mode ends at once instead of opening the tray app.
class Server {
public:
    explicit Server(std::vector<std::string> arguments = { nearkitExecutable(), "--mcp" })
        : process(std::move(arguments), { { "HOME", home.path() }, { "XDG_CONFIG_HOME", "" }, { "DISPLAY", "" },
                                          { "WAYLAND_DISPLAY", "" }, { "QT_QPA_PLATFORM", "" } })
    {
    }
    TempFolder home;
    ChildProcess process;
};

std::string slowServerExecutable() { return binaryPath("tests/mcp/nearkit-slow-server"); }

TEST(Transport, AnswersLinesInAndOutExactly)
{
    Server server;
    ASSERT_TRUE(server.process.write(
        "{\"id\":1,\"method\":\"ping\"}\r\n"
        "\n"
        "   \n"
        "{\"method\":\"notifications/initialized\"}\n"
        "{\"id\":\"last\",\"method\":\"ping\"}"));   // no line feed at the end
    server.process.closeInput();
    EXPECT_EQ(server.process.readRemaining(),
        "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
        "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
        "{\"id\":\"last\",\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(server.process.wait(), 0);
    EXPECT_EQ(server.process.standardError(), "") << "nothing but answers";
}

TEST(Transport, SelectsServerModeOnlyForTheExactArgument)
{
    struct Case {
        std::vector<std::string> arguments;
        bool server;
    } cases[] = {
        { { nearkitExecutable(), "--mcp" }, true },
        { { nearkitExecutable(), "x", "--mcp", "y" }, true },
        { { nearkitExecutable(), "--MCP" }, false },
        { { nearkitExecutable(), "-mcp" }, false },
        { { nearkitExecutable(), "---mcp" }, false },
        { { nearkitExecutable(), "--mcp=1" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        Server server(c.arguments);
        server.process.write("{\"id\":1,\"method\":\"ping\"}\n");
        server.process.closeInput();
        std::string output = server.process.readRemaining();
        EXPECT_EQ(output == "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n", c.server) << output;
        // Anything else is a command line that no command takes: a usage error.
        EXPECT_EQ(server.process.wait(), c.server ? 0 : 2);
    }
}

TEST(Transport, SurvivesHostileInput)
{
    std::string longPing = "{\"id\":1,\"method\":\"ping\",\"params\":{\"pad\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}}\n";
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    } cases[] = {
        { "10 MB line", longPing, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n" },
        { "10 MB of garbage", std::string(10 * 1024 * 1024, '{') + "\n", "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n" },
        { "nested 100,000 deep", std::string(100000, '[') + std::string(100000, ']') + "\n", "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n" },
        { "invalid UTF-8 outside texts", "\xFF\xFE{}\n", "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n" },
        { "NUL bytes", std::string("{\"id\":1,\0\"method\":\"ping\"}\n", 26), "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n" },
        { "standard input closed at once", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        ASSERT_TRUE(server.process.write(c.input));
        server.process.closeInput();
        EXPECT_EQ(server.process.readRemaining(), c.output);
        EXPECT_EQ(server.process.wait(), 0);
    }
}

TEST(Transport, AnswersAThousandPipelinedRequests)
{
    Server server;
    std::string requests;
    for (int i = 0; i < 1000; ++i)
        requests += "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(i) + ",\"method\":\"ping\"}\n";
    ASSERT_TRUE(server.process.write(requests));
    server.process.closeInput();
    std::set<int64_t> ids;
    while (auto line = server.process.readLine()) {
        auto answer = parseJson(*line);
        ASSERT_TRUE(answer);
        ids.insert((*answer)["id"].get<int64_t>());
    }
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(server.process.wait(), 0);
}

TEST(Transport, EndsCleanlyWhenThePeerStopsReadingAnswers)
{
    Server server;
    server.process.closeOutput();
    std::string requests;
    for (int i = 0; i < 2000; ++i)
        requests += "{\"id\":" + std::to_string(i) + ",\"method\":\"tools/list\"}\n";
    server.process.write(requests);
    server.process.closeInput();
    EXPECT_EQ(server.process.wait(10s), 0);
}

TEST(Transport, ExitsAfterTheDrainTimeWhenACallOutlastsIt)
{
    ChildProcess server({ slowServerExecutable() }, { { "HOME", TempFolder().path() } });
    // A call that never ends: only the drain time can end the process.
    server.write("{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"local_extract_text\",\"arguments\":{\"path\":\"never\"}}}\n"
                 "{\"id\":2,\"method\":\"ping\"}\n");
    EXPECT_EQ(server.readLine(), "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}");
    auto closedAt = std::chrono::steady_clock::now();
    server.closeInput();
    EXPECT_EQ(server.wait(120s), 0) << "the drain time, not the call, bounds the wait";
    EXPECT_GE(std::chrono::steady_clock::now() - closedAt, 4500ms) << "the outstanding call was given the drain time";
    EXPECT_EQ(server.readRemaining(), "") << "the abandoned call is never answered";
}

TEST(Transport, CancelsARunningCallOfARealProcess)
{
    ChildProcess server({ slowServerExecutable() }, { { "HOME", TempFolder().path() } });
    server.write("{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"local_extract_text\",\"arguments\":{\"path\":\"never\"}}}\n");
    std::string said;
    ASSERT_TRUE(eventually([&] { return (said += server.standardError()) == "started never\n"; })) << said;
    server.write("{\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":1}}\n"
                 "{\"id\":2,\"method\":\"ping\"}\n");
    EXPECT_EQ(server.readLine(), "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}");
    server.closeInput();
    EXPECT_EQ(server.readRemaining(), "");
    EXPECT_EQ(server.wait(), 0);
    // Ended by the cancellation, not by the drain time that an outstanding call would have run out.
    EXPECT_EQ(said + server.standardError(), "started never\ncancelled never\n") << "nothing outstanding once the call was cancelled";
}

}
}
