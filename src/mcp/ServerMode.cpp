#include "mcp/ServerMode.h"

#include "mcp/MCPServer.h"
#include "mcp/StdioTransport.h"

#include "base/Verify.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace nearkit::mcp {

void runServerMode(ToolEngines engines)
{
    // A peer that closes its end must not kill us; writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    silenceStandardError();

    // Process-lifetime objects: never destroyed, because the process ends while abandoned
    // tool work may still be running on the workers.
    auto* main = new MainExecutor;
    auto* workers = new WorkerPool;
    auto* writer = new AnswerWriter(STDOUT_FILENO);

    StdioLoopSettings settings;
    settings.input = STDIN_FILENO;
    settings.main = main;
    settings.writer = writer;
    settings.makeServer = [main, workers, engines = std::move(engines)]() -> MCPServer& {
        auto* defaults = new DefaultsStore(DefaultsStore::standardPath());
        auto* usage = new UsageLog(*defaults, [] { return WallClock::now(); });
        return *new MCPServer(*main, *workers, { [] { return false; }, usage, engines });
    };
    // _exit rather than exit: destructors of libraries' globals must not run under threads
    // that are still doing abandoned work.
    settings.end = [] { ::_exit(0); };

    std::thread([settings = std::move(settings)] { runStdioLoop(settings); }).detach();
    main->run();
    ::_exit(0);
}

}
