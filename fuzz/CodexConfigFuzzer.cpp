// Codex CLI's config.toml as we rewrite it for registration: whatever parses as TOML must come
// out holding Nearkit's table and, value for value, everything else it held before.
#include "setup/ClientSetup.h"
#include "wrap/toml/TomlDocument.h"

#include <cstdlib>
#include <string_view>

using namespace nearkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto before = toml::Document::parse(text);
    if (!before)
        return 0;
    const std::string executable = "/home/me/.local/bin/nearkit";
    auto after = toml::Document::parse(ClientSetup::withCodexServer(text, executable));
    if (!after)
        std::abort();
    toml::Document expected = *before;
    expected.setCommand("mcp_servers", ClientSetup::serverKey, executable, { "--mcp" });
    if (!(*after == expected))
        std::abort();
    return 0;
}
