#include "extract/EngineShelf.h"

#include <thread>

namespace nearkit::TextExtractor {

namespace {

// Chosen by measuring the candidates on single-column, two-column, table and label/value
// pages (bench/OcrPageSegmentation.cpp): the automatic mode is the only one that keeps columns
// apart, but it drops whole table rows and headings it takes for pictures; a single column of
// lines keeps every word, and splitting its lines at wide gaps (observedLines) recovers
// cells, values and columns.
constexpr auto kPageSegmentation = tesseract::PageSegmentation::SingleColumn;

}

EngineShelf::EngineShelf(size_t capacity) : m_capacity(std::max<size_t>(1, capacity)) { }

EngineShelf& EngineShelf::shared()
{
    // Never destroyed: the OCR library's own caches are statics that die before a
    // function-local shelf would, and the engines must not outlive what they point into.
    static EngineShelf& shelf = *new EngineShelf(std::max(1u, std::thread::hardware_concurrency()));
    return shelf;
}

EngineShelf::Lease::~Lease()
{
    if (m_shelf)
        m_shelf->giveBack(std::move(m_engine));
}

nearkit::Result<EngineShelf::Lease> EngineShelf::borrow(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    if (!m_returned.wait(lock, stop, [&] { return !m_idle.empty() || m_made < m_capacity; }))
        return fail(Error::cancellation());
    if (!m_idle.empty()) {
        auto engine = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(engine));
    }
    // Loading takes a tenth of a second: others may take and return engines meanwhile.
    ++m_made;
    lock.unlock();
    auto created = tesseract::Engine::create(kPageSegmentation);
    if (!created) {
        lock.lock();
        --m_made;
        m_returned.notify_one();
        return fail(std::move(created).error());
    }
    return Lease(*this, std::make_unique<tesseract::Engine>(std::move(created).value()));
}

size_t EngineShelf::made() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

size_t EngineShelf::lent() const
{
    std::lock_guard lock(m_mutex);
    return m_made - m_idle.size();
}

void EngineShelf::giveBack(std::unique_ptr<tesseract::Engine> engine)
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(engine));
    }
    m_returned.notify_one();
}

}
