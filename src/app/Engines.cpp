#include "app/Engines.h"

#include "app/Modules.h"

#include <atomic>

namespace nearkit::app {

namespace {

std::atomic<decltype(&nearkit_finish_engines)> g_finish { nullptr };

const Result<mcp::ToolEngines>& loadedEngines()
{
    // Function-local static: loaded once, by whichever worker gets there first.
    static const Result<mcp::ToolEngines> engines = []() -> Result<mcp::ToolEngines> {
        auto entry = loadModuleEntry(kEnginesModuleName, "nearkit_standard_engines", "engine module");
        if (!entry)
            return fail(entry.error());
        if (auto finish = loadModuleEntry(kEnginesModuleName, "nearkit_finish_engines", "engine module"))
            g_finish = reinterpret_cast<decltype(&nearkit_finish_engines)>(*finish);
        mcp::ToolEngines standard;
        reinterpret_cast<decltype(&nearkit_standard_engines)>(*entry)(&standard);
        return standard;
    }();
    return engines;
}

// An engine that loads the module first, then hands the call to the module's own engine.
template<typename Request, auto engine>
auto forwarded()
{
    return [](const Request& request, std::stop_token stop) -> Result<std::string> {
        auto& engines = loadedEngines();
        if (!engines)
            return fail(engines.error());
        return ((*engines).*engine)(request, std::move(stop));
    };
}

}

void finishLoadedEngines(SteadyClock::time_point deadline)
{
    if (auto finish = g_finish.load())
        finish(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
}

mcp::ToolEngines lazilyLoadedEngines()
{
    return {
        forwarded<mcp::ExtractTextRequest, &mcp::ToolEngines::extractText>(),
        forwarded<std::string, &mcp::ToolEngines::pdfInfo>(),
        forwarded<mcp::SearchFilesRequest, &mcp::ToolEngines::searchFiles>(),
    };
}

}
