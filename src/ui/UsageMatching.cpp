#include "ui/UsageMatching.h"

#include "ui/Localization.h"

#include <algorithm>
#include <cstdint>

namespace nearkit::ui {

bool usageNameMatches(ClientSetup::Client client, std::string_view name)
{
    QString lower = qText(name).toLower();
    switch (client) {
    case ClientSetup::Client::claudeCode:
        return lower.contains(u"claude-code") || lower == u"claude code";
    case ClientSetup::Client::claudeDesktop:
        return lower.contains(u"claude-ai") || lower == u"claude" || lower.contains(u"claude desktop");
    case ClientSetup::Client::cursor:
        return lower.contains(u"cursor");
    }
    return false;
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
