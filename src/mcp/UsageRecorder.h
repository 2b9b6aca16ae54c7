#pragma once

#include "mcp/DefaultsThread.h"
#include "mcp/UsageLog.h"

#include <mutex>
#include <optional>
#include <string>

namespace nearkit::mcp {

// Records usage for the server without ever making it wait: the counts are written on the
// defaults thread. Counts waiting there are merged per client, so a burst of calls becomes one
// update and the memory they take is bounded by the clients, not by the calls. Counts that the
// store refuses (another process kept it locked past its busy time-out) wait for the next write.
class UsageRecorder {
public:
    UsageRecorder(DefaultsThread& defaults, UsageLog::Clock now) : m_defaults(defaults), m_now(std::move(now)) { }
    // Finishes: the counts refer to this object.
    ~UsageRecorder();
    UsageRecorder(const UsageRecorder&) = delete;
    UsageRecorder& operator=(const UsageRecorder&) = delete;

    // Any thread; return at once. The date recorded is the moment of the call, not of the write.
    void recordConnection(const std::string& client) { note(client, 0, 0); }
    void recordCall(const std::string& client, bool ok) { note(client, 1, ok ? 0 : 1); }

    // Writes every count noted so far, refused ones included, waiting until `deadline` when one
    // is given. Counts still not written then are lost with the process: they are told to the
    // system's log, and the result is false. For the end of a process.
    bool finish(std::optional<SteadyClock::time_point> deadline = std::nullopt);

private:
    void note(const std::string& client, int64_t calls, int64_t errors);
    void queueWrite();
    void write(DefaultsStore& store);

    DefaultsThread& m_defaults;
    UsageLog::Clock m_now;
    std::mutex m_mutex;
    UsageLog::Map m_pending;          // guarded by m_mutex
    bool m_writeQueued = false;       // guarded by m_mutex
    size_t m_writing = 0;             // guarded by m_mutex: clients whose counts are being written
    std::optional<Error> m_refusal;   // guarded by m_mutex: why the counts pending were refused
};

}
