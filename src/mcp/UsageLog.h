#pragma once

#include "base/Time.h"
#include "mcp/DefaultsStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace nearkit::mcp {

// Per-AI-app counters that server processes write and the tray app reads.
// A store that cannot be used reads as empty; a count it refuses is handed back as a failure,
// for the writer to keep (UsageRecorder tries it again).
// Works on the store directly, so it blocks while another process holds the store's lock: use it
// on the store's own thread (DefaultsThread); the server records through UsageRecorder.
class UsageLog {
public:
    struct Entry {
        WallClock::time_point lastSeen;
        int64_t calls = 0;
        int64_t errors = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    using Map = std::map<std::string, Entry>;
    using Clock = std::function<WallClock::time_point()>;

    static constexpr const char* kDefaultsKey = "Nearkit.usage";

    UsageLog(DefaultsStore& defaults, Clock now) : m_defaults(defaults), m_now(std::move(now)) { }

    Map entries();
    Status<> recordConnection(const std::string& client);
    Status<> recordCall(const std::string& client, bool ok);
    // Adds the calls and errors of each entry of `counts` to its client's, and sets the client's
    // last-seen date to the entry's, in one update. On failure nothing of it was written.
    Status<> add(const Map& counts);

    // The stored form: a JSON object of {"lastSeen": seconds since 2001, "calls", "errors"}.
    // A single malformed entry makes the whole map read as empty.
    static Map decode(std::string_view data);
    static std::string encode(const Map& map);

private:
    DefaultsStore& m_defaults;
    Clock m_now;
};

}
