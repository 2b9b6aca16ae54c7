#pragma once

#include "base/Result.h"
#include "wrap/tesseract/Engine.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace nearkit::TextExtractor {

// The recognition engines of the process, lent to whichever thread recognises next: an OCR
// thread, or a reader taking its own job back. Each engine holds tens of megabytes, so there
// are never more than `capacity` (one per core for the shared shelf), made only when every
// engine made so far is lent out. A thread that finds them all lent waits; none ever holds
// one while it waits for anything else, so the waiting always ends.
class EngineShelf {
public:
    explicit EngineShelf(size_t capacity);
    EngineShelf(const EngineShelf&) = delete;
    EngineShelf& operator=(const EngineShelf&) = delete;

    // The shelf of the process, one engine per core. Never destroyed, like the OCR pool.
    static EngineShelf& shared();

    class Lease {
    public:
        Lease(Lease&& other) noexcept : m_shelf(std::exchange(other.m_shelf, nullptr)), m_engine(std::move(other.m_engine)) { }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        tesseract::Engine& engine() { return *m_engine; }

    private:
        friend class EngineShelf;
        Lease(EngineShelf& shelf, std::unique_ptr<tesseract::Engine> engine) : m_shelf(&shelf), m_engine(std::move(engine)) { }
        EngineShelf* m_shelf;
        std::unique_ptr<tesseract::Engine> m_engine;
    };

    // An engine for the caller alone until the lease ends. Fails with the recognizer's error when
    // a new engine cannot load its language data (nothing is kept, so data installed later is
    // found), or with Error::cancellation() when `stop` is requested while it waits.
    nearkit::Result<Lease> borrow(std::stop_token stop = {});

    // Engines made so far; never more than the capacity.
    size_t made() const;
    // Engines lent out now.
    size_t lent() const;

private:
    void giveBack(std::unique_ptr<tesseract::Engine> engine);

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_returned;
    std::vector<std::unique_ptr<tesseract::Engine>> m_idle;
    size_t m_made = 0;   // including engines being made
};

}
