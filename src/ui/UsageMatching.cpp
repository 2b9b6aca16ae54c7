#include "ui/UsageMatching.h"

#include "ui/Localization.h"

#include <algorithm>
#include <cstdint>

namespace nearkit::ui {

bool usageNameMatches(ClientSetup::Client client, std::string_view name)
{
    QString lower = qText(name).toLower();
    switch (client) {
    case ClientSetup::Client::claudeCode: return lower.contains(u"claude-code") || lower == u"claude code";
    case ClientSetup::Client::claudeDesktop: return lower.contains(u"claude-ai") || lower == u"claude" || lower.contains(u"claude desktop");
    case ClientSetup::Client::cursor: return lower.contains(u"cursor");
    // The names these apps give when they start a server ("Visual Studio Code",
    // "codex-mcp-client", "gemini-cli-mcp-client"), and their short forms.
    // Cursor is built on VS Code and says so in its name.
    case ClientSetup::Client::vsCode:
        return (lower.contains(u"visual studio code") || lower.contains(u"vscode") || lower == u"vs code") && !lower.contains(u"cursor");
    case ClientSetup::Client::codex: return lower.contains(u"codex");
    case ClientSetup::Client::gemini: return lower.contains(u"gemini");
    }
    return false;
}

bool isListed(ClientSetup::Client client, const std::map<ClientSetup::Client, ClientSetup::Status>& statuses)
{
    if (ClientSetup::isAlwaysShown(client))
        return true;
    auto found = statuses.find(client);
    return found != statuses.end() && found->second.kind != ClientSetup::Status::Kind::notInstalled;
}

std::optional<mcp::UsageLog::Entry> usageEntry(ClientSetup::Client client, const mcp::UsageLog::Map& usage)
{
    for (const auto& [name, entry] : usage) {
        if (usageNameMatches(client, name))
            return entry;
    }
    return std::nullopt;
}

std::optional<UsageTotal> usageTotal(const mcp::UsageLog::Map& usage)
{
    if (usage.empty())
        return std::nullopt;
    UsageTotal total { 0, usage.begin()->second.lastSeen };
    for (const auto& [name, entry] : usage) {
        // Counts come from a file anyone can edit: saturate rather than overflow.
        if (__builtin_add_overflow(total.calls, entry.calls, &total.calls))
            total.calls = entry.calls < 0 ? INT64_MIN : INT64_MAX;
        total.latest = std::max(total.latest, entry.lastSeen);
    }
    return total;
}

}
