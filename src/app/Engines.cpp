#include "app/Engines.h"

#include "app/Modules.h"

namespace nearkit::app {

namespace {

const Result<mcp::ToolEngines>& loadedEngines()
{
    // Function-local static: loaded once, by whichever worker gets there first.
    static const Result<mcp::ToolEngines> engines = []() -> Result<mcp::ToolEngines> {
        auto entry = loadModuleEntry(kEnginesModuleName, "nearkit_standard_engines", "engine module");
        if (!entry)
            return fail(entry.error());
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

mcp::ToolEngines lazilyLoadedEngines()
{
    return {
        forwarded<mcp::ExtractTextRequest, &mcp::ToolEngines::extractText>(),
        forwarded<std::string, &mcp::ToolEngines::pdfInfo>(),
        forwarded<mcp::SearchFilesRequest, &mcp::ToolEngines::searchFiles>(),
    };
}

}
