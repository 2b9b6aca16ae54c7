#include "setup/ClientSetup.h"

#include "base/FileContents.h"
#include "base/Paths.h"

namespace nearkit::ClientSetup {

namespace {

struct ClientFacts {
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view configFile;   // relative to the home folder
    const char* reloadHint;
};

const ClientFacts& facts(Client client)
{
    static const ClientFacts table[] = {
        { "claudeCode", "Claude Code", ".claude.json",
          NEARKIT_TRANSLATE_NOOP("ClientSetup", "Start a new Claude Code session to load it.") },
        { "claudeDesktop", "Claude for Desktop", "Library/Application Support/Claude/claude_desktop_config.json",
          NEARKIT_TRANSLATE_NOOP("ClientSetup", "Quit and reopen Claude to load it.") },
        { "cursor", "Cursor", ".cursor/mcp.json",
          NEARKIT_TRANSLATE_NOOP("ClientSetup", "Reopen Cursor to load it.") },
    };
    return table[static_cast<size_t>(client)];
}

std::string inHome(const std::string& home, std::string_view relative)
{
    return home + "/" + std::string(relative);
}

bool exists(const std::string& path)
{
    return fileKind(path) != FileKind::Missing;
}

}

std::string_view rawValue(Client client) { return facts(client).rawValue; }
std::string_view displayName(Client client) { return facts(client).displayName; }
const char* reloadHint(Client client) { return facts(client).reloadHint; }

std::optional<Client> clientFromRawValue(std::string_view text)
{
    for (Client client : allClients) {
        if (rawValue(client) == text)
            return client;
    }
    return std::nullopt;
}

std::string configFile(Client client, const std::string& home)
{
    return inHome(home, facts(client).configFile);
}

bool isInstalled(Client client, const std::string& home)
{
    switch (client) {
    case Client::claudeCode:
        return findClaude(home).has_value();
    case Client::claudeDesktop:
        return exists("/Applications/Claude.app") || exists(inHome(home, "Applications/Claude.app"));
    case Client::cursor:
        return exists("/Applications/Cursor.app") || exists(inHome(home, ".cursor"));
    }
    return false;
}

std::optional<std::string> findClaude(const std::string& home)
{
    const std::string candidates[] = {
        inHome(home, ".local/bin/claude"),
        inHome(home, ".claude/local/claude"),
        "/opt/homebrew/bin/claude",
        "/usr/local/bin/claude",
        inHome(home, ".npm-global/bin/claude"),
        inHome(home, ".bun/bin/claude"),
    };
    for (const auto& candidate : candidates) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

Status status(Client client, const std::string& home, const std::string& executable)
{
    if (!isInstalled(client, home))
        return Status::notInstalled();
    auto contents = readRegularFile(configFile(client, home));
    if (!contents)
        return Status::notAdded();
    auto config = parseJson(*contents);
    if (!config || !config->is_object())
        return Status::notAdded();
    const Json* servers = member(*config, "mcpServers");
    const Json* entry = servers ? member(*servers, serverKey) : nullptr;
    if (!entry || !entry->is_object())
        return Status::notAdded();
    std::string command = stringMember(*entry, "command").value_or("");
    return command == executable ? Status::added() : Status::addedElsewhere(std::move(command));
}

}
