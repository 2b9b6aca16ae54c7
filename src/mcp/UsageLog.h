#pragma once

#include "base/Time.h"
#include "mcp/DefaultsStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace nearkit::mcp {

// Per-AI-app counters that server processes write and the menu-bar app reads.
// Never fails: a store that cannot be used records nothing and reads as empty.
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
    void recordConnection(const std::string& client);
    void recordCall(const std::string& client, bool ok);

    // The stored form: a JSON object of {"lastSeen": seconds since 2001, "calls", "errors"}.
    // A single malformed entry makes the whole map read as empty.
    static Map decode(std::string_view data);
    static std::string encode(const Map& map);

private:
    void update(const std::string& client, const std::function<void(Entry&)>& change);

    DefaultsStore& m_defaults;
    Clock m_now;
};

}
