#include "ocr/OcrPool.h"

#include "ocr/TextRecognizer.h"

namespace nearkit::TextExtractor {

OcrPool::OcrPool(unsigned threadCount, Recognize recognize)
    : m_recognize(recognize ? std::move(recognize)
                            : Recognize([](const GreyImage& image, std::stop_token stop) { return recognizeText(image, std::move(stop)); }))
{
    m_threads.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

OcrPool::~OcrPool()
{
    std::vector<std::shared_ptr<OcrJob>> abandoned;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        abandoned.assign(m_queue.begin(), m_queue.end());
        abandoned.insert(abandoned.end(), m_running.begin(), m_running.end());
        m_queue.clear();
    }
    for (auto& job : abandoned)
        job->cancel();
    m_wake.notify_all();
    m_threads.clear();
}

OcrPool& OcrPool::shared()
{
    // Never destroyed: the OCR library's own caches are statics that die before a function-local
    // pool would, and the engines must not outlive what they point into.
    static OcrPool& pool = *new OcrPool;
    return pool;
}

std::shared_ptr<OcrTicket> OcrPool::submit(GreyImage image)
{
    return submit<std::string>(
        [recognize = m_recognize, image = std::move(image)](std::stop_token stop) { return recognize(image, std::move(stop)); });
}

void OcrPool::enqueue(std::shared_ptr<OcrJob> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void OcrPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::shared_ptr<OcrJob> job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running.push_back(job);
        lock.unlock();
        // A job taken back or cancelled meanwhile is passed over here.
        job->runIfWaiting();
        lock.lock();
        std::erase(m_running, job);
    }
}

}
