// Any line the AI app could send: the dispatcher must answer it once, or not at all, and never crash.
#include "mcp/MCPServer.h"

#include <cstdint>
#include <cstdlib>

using namespace nearkit;

namespace {

mcp::ToolEngines instantEngines()
{
    auto echo = [](std::string text) -> Result<std::string> { return text; };
    return {
        [=](const mcp::ExtractTextRequest& request, std::stop_token) { return echo(request.path + request.pages.value_or("")); },
        [=](const std::string& path, std::stop_token) { return echo(path); },
        [=](const mcp::SearchFilesRequest& request, std::stop_token) { return echo(request.query); },
        [=](const mcp::FindInFileRequest& request, std::stop_token) { return echo(request.path + request.query); },
    };
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MainExecutor main;
    static WorkerPool workers(2);
    static mcp::MCPServer server(main, workers, { [] { return false; }, nullptr, instantEngines() });

    // Runs on this thread as the main executor would; tool answers arrive through `main`, so
    // drain it until the line has been answered.
    bool answered = false;
    server.handle(std::string_view(reinterpret_cast<const char*>(data), size), [&](std::optional<std::string> answer) {
        if (answered)
            std::abort();   // two answers for one line
        answered = true;
        if (answer && answer->find('\n') != std::string::npos)
            std::abort();   // an answer must be one line
    });
    while (!answered) {
        main.post([&] { main.stop(); });
        main.run();
    }
    return 0;
}
