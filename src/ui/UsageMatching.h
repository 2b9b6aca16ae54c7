#pragma once

#include "mcp/UsageLog.h"
#include "setup/ClientSetup.h"

#include <map>
#include <optional>
#include <string_view>

namespace nearkit::ui {

// Whether a client name from the usage log (what the AI app called itself) is `client`.
bool usageNameMatches(ClientSetup::Client client, std::string_view name);

// Whether the menu and the setup window list the client: the first three always, the others
// where they are installed.
bool isListed(ClientSetup::Client client, const std::map<ClientSetup::Client, ClientSetup::Status>& statuses);

// The entry a row shows for `client`: the first matching one in the map's own order.
std::optional<mcp::UsageLog::Entry> usageEntry(ClientSetup::Client client, const mcp::UsageLog::Map& usage);

// All calls of every entry (names that match no AI app included) and the latest activity.
struct UsageTotal {
    int64_t calls = 0;
    WallClock::time_point latest;
};
std::optional<UsageTotal> usageTotal(const mcp::UsageLog::Map& usage);

}
