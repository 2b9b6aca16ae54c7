#include "mcp/UsageRecorder.h"

namespace nearkit::mcp {

UsageRecorder::~UsageRecorder()
{
    m_defaults.flush();
}

void UsageRecorder::note(const std::string& client, int64_t calls, int64_t errors)
{
    auto now = m_now();
    {
        std::lock_guard lock(m_mutex);
        UsageLog::Entry& pending = m_pending.try_emplace(client, UsageLog::Entry { now, 0, 0 }).first->second;
        pending.lastSeen = now;
        pending.calls += calls;
        pending.errors += errors;
        if (std::exchange(m_writeQueued, true))
            return;   // the write already queued takes this count along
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
    }
    UsageLog(store, m_now).add(counts);
}

}
