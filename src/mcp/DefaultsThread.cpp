#include "mcp/DefaultsThread.h"

#include <future>
#include <memory>

namespace nearkit::mcp {

void DefaultsThread::post(Job job)
{
    m_thread.submit([this, job = std::move(job)] { job(m_store); });
}

bool DefaultsThread::flush(std::optional<SteadyClock::time_point> deadline)
{
    auto reached = std::make_shared<std::promise<void>>();
    auto future = reached->get_future();
    m_thread.submit([reached] { reached->set_value(); });
    if (!deadline) {
        future.wait();
        return true;
    }
    return future.wait_until(*deadline) == std::future_status::ready;
}

}
