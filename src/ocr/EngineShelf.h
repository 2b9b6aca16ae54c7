#pragma once

#include "base/Result.h"
#include "wrap/tesseract/Engine.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace nearkit::TextExtractor {

// Costly objects of the recognizer (engines, orientation detectors), lent to whichever thread
// needs one next: an OCR thread, or a reader taking its own job back. Each holds tens of
// megabytes, so there are never more than `capacity`, made only when every one made so far is
// lent out. A thread that finds them all lent waits; none ever holds one while it waits for
// anything else, so the waiting always ends.
template<typename Lent>
class Shelf {
public:
    using Make = std::function<nearkit::Result<Lent>()>;

    Shelf(size_t capacity, Make make) : m_capacity(std::max<size_t>(1, capacity)), m_make(std::move(make)) { }
    Shelf(const Shelf&) = delete;
    Shelf& operator=(const Shelf&) = delete;

    class Lease {
    public:
        Lease(Lease&& other) noexcept : m_shelf(std::exchange(other.m_shelf, nullptr)), m_lent(std::move(other.m_lent)) { }
        Lease& operator=(Lease&&) = delete;
        ~Lease()
        {
            if (m_shelf)
                m_shelf->giveBack(std::move(m_lent));
        }
        Lent* operator->() { return m_lent.get(); }

    private:
        friend class Shelf;
        Lease(Shelf& shelf, std::unique_ptr<Lent> lent) : m_shelf(&shelf), m_lent(std::move(lent)) { }
        Shelf* m_shelf;
        std::unique_ptr<Lent> m_lent;
    };

    // One for the caller alone until the lease ends. Fails with the maker's error when a new one
    // cannot load its data (nothing is kept, so data installed later is found), or with
    // Error::cancellation() when `stop` is requested while it waits.
    nearkit::Result<Lease> borrow(std::stop_token stop = {})
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        bool available = m_returned.wait(lock, stop, [&] { return !m_idle.empty() || m_made < m_capacity; });
        --m_waiting;
        if (!available)
            return fail(Error::cancellation());
        if (!m_idle.empty()) {
            auto lent = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(lent));
        }
        // Loading takes a tenth of a second: others may take and return theirs meanwhile.
        ++m_made;
        lock.unlock();
        auto created = m_make();
        if (!created) {
            lock.lock();
            --m_made;
            m_returned.notify_one();
            return fail(std::move(created).error());
        }
        return Lease(*this, std::make_unique<Lent>(std::move(created).value()));
    }

    // Made so far; never more than the capacity.
    size_t made() const
    {
        std::lock_guard lock(m_mutex);
        return m_made;
    }
    // Lent out now.
    size_t lent() const
    {
        std::lock_guard lock(m_mutex);
        return m_made - m_idle.size();
    }
    // Threads in borrow() now, waiting for one or about to take one.
    size_t waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    void giveBack(std::unique_ptr<Lent> lent)
    {
        {
            std::lock_guard lock(m_mutex);
            m_idle.push_back(std::move(lent));
        }
        m_returned.notify_one();
    }

    const size_t m_capacity;
    const Make m_make;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_returned;
    std::vector<std::unique_ptr<Lent>> m_idle;
    size_t m_made = 0;   // including those being made
    size_t m_waiting = 0;
};

// What one recognition in flight holds: its engine, the network's working memory and the page's words.
inline constexpr uint64_t kRecognitionBytes = uint64_t(60) << 20;

// Pages recognised at once on a machine with `cores` cores and `availableBytes` of memory
// available (nothing: unknown): one per core, as many as a quarter of the available memory holds,
// at least one. Engines are made only while pages wait for them, so no more are ever made than
// pages waiting.
unsigned recognitionsAtOnce(unsigned cores, std::optional<uint64_t> availableBytes);
// The same for this machine as it is now (MemAvailable in /proc/meminfo).
unsigned recognitionsAtOnce();

// What a recognised page's text depends on besides the page itself: the recognizer's version and
// its settings. Texts kept from other settings are never taken for this one's.
std::string recognitionSettingsVersion();

// The recognition engines of the process: at most one per recognition at once for the shared shelf.
class EngineShelf : public Shelf<tesseract::Engine> {
public:
    explicit EngineShelf(size_t capacity);

    // The shelf of the process, one engine per recognition at once. Never destroyed, like the OCR pool.
    static EngineShelf& shared();
};

}
