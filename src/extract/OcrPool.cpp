#include "extract/OcrPool.h"

#include "extract/TextRecognizer.h"

namespace nearkit::TextExtractor {

nearkit::Result<std::string> OcrTicket::take()
{
    runIfWaiting();
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return m_state == State::Done || m_state == State::Cancelled; });
    if (m_state == State::Cancelled)
        return fail(Error::cancellation());
    return *m_result;
}

void OcrTicket::cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Waiting)
        m_image = {};
    m_state = State::Cancelled;
    m_result.reset();
    m_stop.request_stop();
    m_finished.notify_all();
}

void OcrTicket::runIfWaiting()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Waiting)
            return;
        m_state = State::Running;
    }
    // Only the thread that moved the state to Running touches the image and the job now.
    GreyImage image = std::move(m_image);
    m_image = {};
    auto result = m_recognize(image, m_stop.get_token());
    image = {};

    std::lock_guard lock(m_mutex);
    if (m_state == State::Running) {
        m_result = std::move(result);
        m_state = State::Done;
    }
    m_finished.notify_all();
}

OcrPool::OcrPool(unsigned threadCount, OcrTicket::Recognize recognize)
    : m_recognize(recognize ? std::move(recognize) : OcrTicket::Recognize(&recognizeText))
{
    m_threads.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

OcrPool::~OcrPool()
{
    std::deque<std::shared_ptr<OcrTicket>> abandoned;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        abandoned.swap(m_queue);
    }
    for (auto& ticket : abandoned)
        ticket->cancel();
    m_wake.notify_all();
    m_threads.clear();
}

OcrPool& OcrPool::shared()
{
    static OcrPool pool;
    return pool;
}

std::shared_ptr<OcrTicket> OcrPool::submit(GreyImage image)
{
    auto ticket = std::make_shared<OcrTicket>(std::move(image), m_recognize);
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(ticket);
    }
    m_wake.notify_one();
    return ticket;
}

void OcrPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::shared_ptr<OcrTicket> ticket = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // A ticket taken back or cancelled meanwhile is passed over here.
        ticket->runIfWaiting();
        ticket.reset();
        lock.lock();
    }
}

}
