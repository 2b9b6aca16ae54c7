#include "mcp/UsageRecorder.h"

#include "base/SystemLog.h"

#include <algorithm>

namespace nearkit::mcp {

namespace {

int64_t callsIn(const UsageLog::Map& counts)
{
    int64_t calls = 0;
    for (const auto& [client, count] : counts)
        calls += count.calls;
    return calls;
}

// Adds `counts` to what `pending` holds for the same clients; the later date of each stays.
void merge(UsageLog::Map& pending, const UsageLog::Map& counts)
{
    for (const auto& [client, count] : counts) {
        auto [position, inserted] = pending.try_emplace(client, count);
        if (inserted)
            continue;
        UsageLog::Entry& entry = position->second;
        entry.lastSeen = std::max(entry.lastSeen, count.lastSeen);
        entry.calls += count.calls;
        entry.errors += count.errors;
    }
}

}

UsageRecorder::~UsageRecorder()
{
    finish();
}

void UsageRecorder::note(const std::string& client, int64_t calls, int64_t errors)
{
    {
        std::lock_guard lock(m_mutex);
        merge(m_pending, { { client, UsageLog::Entry { m_now(), calls, errors } } });
    }
    queueWrite();
}

void UsageRecorder::queueWrite()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty() || std::exchange(m_writeQueued, true))
            return;   // the write already queued takes these counts along
    }
    m_defaults.post([this](DefaultsStore& store) { write(store); });
}

void UsageRecorder::write(DefaultsStore& store)
{
    UsageLog::Map counts;
    {
        std::lock_guard lock(m_mutex);
        counts.swap(m_pending);
        m_writeQueued = false;
        m_writing = counts.size();
    }
    auto written = UsageLog(store, m_now).add(counts);
    std::lock_guard lock(m_mutex);
    m_writing = 0;
    if (written) {
        m_refusal.reset();
        return;
    }
    // Kept for the next write rather than dropped: the lock another process held is gone by then.
    merge(m_pending, counts);
    m_refusal = std::move(written).error();
}

bool UsageRecorder::finish(std::optional<SteadyClock::time_point> deadline)
{
    queueWrite();
    m_defaults.flush(deadline);
    std::lock_guard lock(m_mutex);
    if (m_pending.empty() && m_writing == 0)
        return true;
    std::string cause = m_pending.empty() || !m_refusal ? "the store took too long" : m_refusal->description;
    logWarning("The usage log lost the last counts of " + std::to_string(m_pending.size() + m_writing) + " AI apps (at least "
        + std::to_string(callsIn(m_pending)) + " tool calls): " + cause);
    return false;
}

}
