#include "base/WorkerPool.h"

#include <sched.h>

namespace nearkit {

unsigned cores()
{
    // The cores this process may run on: a process pinned to some (taskset, a container's cpuset)
    // gains nothing from threads for the others, while each recognition engine costs its memory.
    static const unsigned count = [] {
        cpu_set_t allowed;
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            return std::max(1u, static_cast<unsigned>(CPU_COUNT(&allowed)));
        return std::max(1u, std::thread::hardware_concurrency());
    }();
    return count;
}

WorkerPool::WorkerPool(unsigned threadCount)
{
    m_threads.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_threads.clear();
}

void WorkerPool::submit(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}
