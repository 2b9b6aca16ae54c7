#include "base/MainExecutor.h"

namespace nearkit {

void MainExecutor::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void MainExecutor::run()
{
    m_owner = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopped || !m_tasks.empty(); });
        if (m_stopped) {
            m_stopped = false;
            return;
        }
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

void MainExecutor::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
}

}
