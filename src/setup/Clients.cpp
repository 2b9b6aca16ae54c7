#include "setup/ClientSetup.h"

#include "base/FileContents.h"
#include "base/Paths.h"
#include "setup/Jsonc.h"
#include "wrap/toml/TomlDocument.h"

#include <cstdlib>

namespace nearkit::ClientSetup {

namespace {

struct ClientFacts {
    std::string_view rawValue;
    std::string_view displayName;
    const char* reloadHint;
    ConfigFormat format;
};

const ClientFacts& facts(Client client)
{
    static const ClientFacts table[] = {
        { "claudeCode", "Claude Code", NEARKIT_TRANSLATE_NOOP("ClientSetup", "Start a new Claude Code session to load it."),
            ConfigFormat::mcpServersJson },
        { "claudeDesktop", "Claude for Desktop", NEARKIT_TRANSLATE_NOOP("ClientSetup", "Quit and reopen Claude to load it."),
            ConfigFormat::mcpServersJson },
        { "cursor", "Cursor", NEARKIT_TRANSLATE_NOOP("ClientSetup", "Reopen Cursor to load it."), ConfigFormat::mcpServersJson },
        { "vsCode", "VS Code", NEARKIT_TRANSLATE_NOOP("ClientSetup", "Reload the VS Code window to load it."), ConfigFormat::vsCodeJson },
        { "codex", "Codex CLI", NEARKIT_TRANSLATE_NOOP("ClientSetup", "Start a new Codex session to load it."), ConfigFormat::codexToml },
        { "gemini", "Gemini CLI", NEARKIT_TRANSLATE_NOOP("ClientSetup", "Restart Gemini CLI to load it."), ConfigFormat::geminiJson },
    };
    return table[static_cast<size_t>(client)];
}

std::string inside(const std::string& folder, std::string_view relative)
{
    return folder + "/" + std::string(relative);
}

bool exists(const std::string& path)
{
    return fileKind(path) != FileKind::Missing;
}

// A command the user's shell would find: an executable file in one of PATH's folders.
bool onSearchPath(const std::string& searchPath, std::string_view name)
{
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string folder = searchPath.substr(start, end - start);
        // An empty or relative entry means a folder that depends on where the app was started.
        if (!folder.empty() && folder[0] == '/' && isExecutableFile(inside(folder, name)))
            return true;
        start = end + 1;
    }
    return false;
}

std::string environmentFolder(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // Relative values are ignored, as for the XDG folders.
    return value && value[0] == '/' ? std::string(value) : fallback;
}

std::string macDesktopConfig(const Places& places)
{
    return inside(places.home, "Library/Application Support/Claude/claude_desktop_config.json");
}

}

bool isAlwaysShown(Client client)
{
    return client == Client::claudeCode || client == Client::claudeDesktop || client == Client::cursor;
}

ConfigFormat configFormat(Client client)
{
    return facts(client).format;
}

ConfigSyntax configSyntax(ConfigFormat format)
{
    switch (format) {
    case ConfigFormat::mcpServersJson: return ConfigSyntax::strictJson;
    case ConfigFormat::vsCodeJson:
    case ConfigFormat::geminiJson: return ConfigSyntax::jsonWithComments;
    case ConfigFormat::codexToml: return ConfigSyntax::toml;
    }
    return ConfigSyntax::strictJson;
}

std::string_view serversKey(ConfigFormat format)
{
    switch (format) {
    case ConfigFormat::vsCodeJson: return "servers";
    case ConfigFormat::codexToml: return "mcp_servers";
    case ConfigFormat::mcpServersJson:
    case ConfigFormat::geminiJson: return "mcpServers";
    }
    return "mcpServers";
}
std::string_view rawValue(Client client)
{
    return facts(client).rawValue;
}
std::string_view displayName(Client client)
{
    return facts(client).displayName;
}
const char* reloadHint(Client client)
{
    return facts(client).reloadHint;
}

std::optional<Client> clientFromRawValue(std::string_view text)
{
    for (Client client : allClients) {
        if (rawValue(client) == text)
            return client;
    }
    return std::nullopt;
}

std::vector<std::string> claudeCandidates(const std::string& home)
{
    return {
        inside(home, ".local/bin/claude"),
        inside(home, ".claude/local/claude"),
        "/opt/homebrew/bin/claude",
        "/usr/local/bin/claude",
        inside(home, ".npm-global/bin/claude"),
        inside(home, ".bun/bin/claude"),
    };
}

Places Places::current()
{
    std::string home = homeFolder();
    const char* path = std::getenv("PATH");
    return { home, nearkit::configHome(), environmentFolder("CODEX_HOME", inside(home, ".codex")), path ? path : "",
        ClientSetup::claudeCandidates(home) };
}

Places Places::insideHome(const std::string& home)
{
    std::vector<std::string> candidates;
    for (auto& candidate : ClientSetup::claudeCandidates(home)) {
        if (candidate.starts_with(home + "/"))
            candidates.push_back(std::move(candidate));
    }
    return { home, inside(home, ".config"), inside(home, ".codex"), "", std::move(candidates) };
}

std::string configFile(Client client, const Places& places)
{
    switch (client) {
    case Client::claudeCode: return inside(places.home, ".claude.json");
    case Client::claudeDesktop:
        // The macOS place where a file is there (a home shared with a Mac, or a build that uses
        // it); else where the Linux builds of the app keep it.
        if (exists(macDesktopConfig(places)))
            return macDesktopConfig(places);
        return inside(places.configHome, "Claude/claude_desktop_config.json");
    case Client::cursor: return inside(places.home, ".cursor/mcp.json");
    case Client::vsCode: return inside(places.configHome, "Code/User/mcp.json");
    case Client::codex: return inside(places.codexHome, "config.toml");
    case Client::gemini: return inside(places.home, ".gemini/settings.json");
    }
    return {};
}

bool isInstalled(Client client, const Places& places)
{
    switch (client) {
    case Client::claudeCode: return findClaude(places).has_value();
    case Client::claudeDesktop:
        return exists("/Applications/Claude.app") || exists(inside(places.home, "Applications/Claude.app"))
            || exists(inside(places.configHome, "Claude"));
    case Client::cursor: return exists("/Applications/Cursor.app") || exists(inside(places.home, ".cursor"));
    case Client::vsCode: return exists(inside(places.configHome, "Code/User")) || onSearchPath(places.searchPath, "code");
    case Client::codex: return exists(places.codexHome) || onSearchPath(places.searchPath, "codex");
    case Client::gemini: return exists(inside(places.home, ".gemini")) || onSearchPath(places.searchPath, "gemini");
    }
    return false;
}

std::optional<std::string> findClaude(const Places& places)
{
    for (const auto& candidate : places.claudeCandidates) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

namespace {

// The command of Nearkit's entry, "" when the entry has none that is text, or nothing when
// there is no entry (or the file cannot be read as its format).
std::optional<std::string> registeredCommand(ConfigFormat format, const std::string& contents)
{
    if (configSyntax(format) == ConfigSyntax::toml) {
        auto config = toml::Document::parse(contents);
        if (!config || !config->isTable({ serversKey(format), serverKey }))
            return std::nullopt;
        return config->text({ serversKey(format), serverKey, "command" }).value_or("");
    }
    // Read as leniently as the apps read them: a repeated key is no reason to say "not added".
    std::optional<std::string> strict;
    if (configSyntax(format) == ConfigSyntax::jsonWithComments && !(strict = jsonc::blanked(contents)))
        return std::nullopt;
    auto config = parseJson(strict ? std::string_view(*strict) : std::string_view(contents));
    if (!config || !config->is_object())
        return std::nullopt;
    const Json* servers = member(*config, serversKey(format));
    const Json* entry = servers ? member(*servers, serverKey) : nullptr;
    if (!entry || !entry->is_object())
        return std::nullopt;
    return stringMember(*entry, "command").value_or("");
}

}

Status status(Client client, const Places& places, const std::string& executable)
{
    if (!isInstalled(client, places))
        return Status::notInstalled();
    auto contents = readRegularFile(configFile(client, places));
    if (!contents)
        return Status::notAdded();
    auto command = registeredCommand(configFormat(client), *contents);
    if (!command)
        return Status::notAdded();
    return *command == executable ? Status::added() : Status::addedElsewhere(std::move(*command));
}

}
