#include "app/Engines.h"

#include "app/Modules.h"

#include <atomic>

namespace nearkit::app {

namespace {

std::atomic<decltype(&nearkit_finish_engines)> g_finish { nullptr };

}

mcp::EngineSource lazilyLoadedEngines()
{
    return mcp::EngineSource::loadedAtFirstUse([]() -> Result<mcp::ToolEngines> {
        auto entry = loadModuleEntry(kEnginesModuleName, "nearkit_standard_engines", "engine module");
        if (!entry)
            return fail(entry.error());
        if (auto finish = loadModuleEntry(kEnginesModuleName, "nearkit_finish_engines", "engine module"))
            g_finish = reinterpret_cast<decltype(&nearkit_finish_engines)>(*finish);
        mcp::ToolEngines standard;
        reinterpret_cast<decltype(&nearkit_standard_engines)> (*entry)(&standard);
        return standard;
    });
}

void finishLoadedEngines(SteadyClock::time_point deadline)
{
    if (auto finish = g_finish.load())
        finish(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
}

}
