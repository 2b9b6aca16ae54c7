// An AI app's configuration file as we read it for registration: whatever parses strictly
// must come out of the merge with every other member unchanged, written so that it parses
// strictly again to the same value.
#include "setup/ClientSetup.h"

#include <cstdlib>
#include <string_view>

using namespace nearkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = parseStrictJson(text);
    auto lenient = parseJson(text);
    if (config && lenient != config)
        std::abort();   // strict may refuse more, never read differently
    if (!config || !config->is_object())
        return 0;

    Json merged = *config;
    Json servers;
    if (auto found = merged.find("mcpServers"); found != merged.end())
        servers = *found;
    merged["mcpServers"] = ClientSetup::mergedServers(servers, "/Applications/Nearkit.app/Contents/MacOS/Nearkit");

    auto reread = parseStrictJson(prettySortedJson(merged));
    if (!reread || *reread != merged)
        std::abort();
    for (auto& [key, value] : config->items()) {
        if (key != "mcpServers" && (*reread)[key] != value)
            std::abort();
    }
    const Json& before = servers.is_object() ? servers : Json::object();
    for (auto& [key, value] : before.items()) {
        if (key != ClientSetup::serverKey && (*reread)["mcpServers"][key] != value)
            std::abort();
    }
    return 0;
}
