#pragma once

#include "base/Time.h"
#include "base/WorkerPool.h"
#include "mcp/DefaultsStore.h"

#include <functional>
#include <optional>
#include <string>

namespace nearkit::mcp {

// The defaults store on a thread of its own. Another process may hold the store's write lock for
// as long as its busy time-out; whoever posts here never waits for that, least of all the
// server's main executor, whose answers and pings must not stall.
//
// Jobs run one at a time, in the order posted, each with the store to itself. A job that must
// hand something back passes it on from there to its caller's thread.
class DefaultsThread {
public:
    using Job = std::function<void(DefaultsStore&)>;

    explicit DefaultsThread(std::string path, std::chrono::milliseconds busyTimeout = DefaultsStore::kBusyTimeout)
        : m_store(std::move(path), busyTimeout)
    {
    }
    // Runs the jobs already posted, then ends the thread.
    ~DefaultsThread() = default;
    DefaultsThread(const DefaultsThread&) = delete;
    DefaultsThread& operator=(const DefaultsThread&) = delete;

    // Any thread; returns at once.
    void post(Job job);
    // Waits until every job posted before this call has run, or until `deadline` when one is
    // given. True when they have. For the end of a process, whose last counts are still on their
    // way to the file.
    bool flush(std::optional<SteadyClock::time_point> deadline = std::nullopt);

private:
    DefaultsStore m_store;
    WorkerPool m_thread { 1 };   // last: its jobs finish before the store closes
};

}
