#include "mcp/ServerMode.h"

#include "mcp/MCPServer.h"
#include "mcp/StdioTransport.h"

#include "base/Verify.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace nearkit::mcp {

namespace {

// Enough for one update that waits out the store's busy time-out.
constexpr auto kLastCountsPatience = DefaultsStore::kBusyTimeout + std::chrono::milliseconds(500);

}

void runServerMode(EngineSource engines, std::function<void(SteadyClock::time_point deadline)> finishWrites)
{
    // A peer that closes its end must not kill us; writes then fail with EPIPE instead. Nor must
    // a write past the file-size limit: it fails as on a full disk, and the answers still come.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    silenceStandardError();

    // Process-lifetime objects: never destroyed, because the process ends while abandoned
    // tool work may still be running on the workers.
    auto* main = new MainExecutor;
    auto* workers = new WorkerPool;
    auto* writer = new AnswerWriter(STDOUT_FILENO);
    auto* defaults = new DefaultsThread(DefaultsStore::standardPath());
    auto* usage = new UsageRecorder(*defaults, [] { return WallClock::now(); });

    StdioLoopSettings settings;
    settings.input = STDIN_FILENO;
    settings.main = main;
    settings.writer = writer;
    settings.makeServer = [main, workers, usage, engines = std::move(engines)]() -> MCPServer& {
        return *new MCPServer(*main, *workers, { [] { return false; }, usage, engines });
    };
    // The counts of the last answers may still be on their way to the store; they get a moment
    // (an idle store needs none), but never hold up the end for long. _exit rather than exit:
    // destructors of libraries' globals must not run under threads still doing abandoned work.
    settings.end = [usage, finishWrites = std::move(finishWrites)] {
        auto deadline = SteadyClock::now() + kLastCountsPatience;
        if (finishWrites)
            finishWrites(deadline);
        usage->finish(deadline);
        ::_exit(0);
    };

    std::thread([settings = std::move(settings)] { runStdioLoop(settings); }).detach();
    main->run();
    ::_exit(0);
}

}
