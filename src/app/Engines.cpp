#include "app/Engines.h"

#include "app/Modules.h"

namespace nearkit::app {

mcp::EngineSource lazilyLoadedEngines()
{
    return mcp::EngineSource::loadedAtFirstUse([]() -> Result<mcp::ToolEngines> {
        auto entry = loadModuleEntry(kEnginesModuleName, "nearkit_standard_engines", "engine module");
        if (!entry)
            return fail(entry.error());
        mcp::ToolEngines standard;
        reinterpret_cast<decltype(&nearkit_standard_engines)>(*entry)(&standard);
        return standard;
    });
}

}
