#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"
#include "ocr/EngineShelf.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace nearkit::TextExtractor {

// A piece of recognition work queued on the OCR threads.
class OcrJob {
public:
    virtual ~OcrJob() = default;
    // Not started: it never runs, and what it holds (its image) is released now. Running: it
    // is asked to stop and its result is discarded. Done: the result is dropped.
    virtual void cancel() = 0;

private:
    friend class OcrPool;
    // Runs the job if nobody has started it yet; called by an OCR thread or a taker.
    virtual void runIfWaiting() = 0;
};

// The result of one job, computed ahead of need by the OCR threads. Shared by the pool and the
// thread that submitted it; any thread may take or cancel it.
template<typename T>
class OcrTask final : public OcrJob {
public:
    using Work = std::function<nearkit::Result<T>(std::stop_token)>;

    explicit OcrTask(Work work) : m_work(std::move(work)) { }

    // Done: its result. Running on an OCR thread: waits for it. Not started: taken back from the
    // queue and run on the calling thread, so a reader never waits for a job that no thread has
    // begun. Cancelled, or `stop` requested meanwhile (which cancels it): Error::cancellation().
    // Several threads may take it; each gets the same result.
    nearkit::Result<T> take(std::stop_token stop = {}) { return result(std::move(stop), Where::MayRunHere); }

    // As take, but never runs the job on the calling thread, which is therefore free to leave the
    // moment `stop` is requested. Only for callers that are not OCR threads themselves: those
    // must take, or a pool whose threads all wait could wait for ever.
    nearkit::Result<T> wait(std::stop_token stop = {}) { return result(std::move(stop), Where::OnOcrThreads); }

    void cancel() override
    {
        Work abandoned;
        {
            std::lock_guard lock(m_mutex);
            if (m_state == State::Waiting)
                abandoned = std::move(m_work);
            m_state = State::Cancelled;
            m_result.reset();
            m_stop.request_stop();
        }
        m_finished.notify_all();
    }

private:
    enum class State { Waiting, Running, Done, Cancelled };
    enum class Where { MayRunHere, OnOcrThreads };

    nearkit::Result<T> result(std::stop_token stop, Where where)
    {
        std::stop_callback onStop(stop, [this] { cancel(); });
        if (where == Where::MayRunHere)
            runIfWaiting();
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_state == State::Done || m_state == State::Cancelled; });
        if (m_state == State::Cancelled)
            return fail(Error::cancellation());
        return *m_result;
    }

    void runIfWaiting() override
    {
        Work work;
        {
            std::lock_guard lock(m_mutex);
            if (m_state != State::Waiting)
                return;
            m_state = State::Running;
            work = std::move(m_work);
        }
        auto result = work(m_stop.get_token());
        work = nullptr;   // the image goes before anyone is told the job is done

        {
            std::lock_guard lock(m_mutex);
            if (m_state == State::Running) {
                m_result = std::move(result);
                m_state = State::Done;
            }
        }
        m_finished.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_finished;
    State m_state = State::Waiting;
    Work m_work;
    std::stop_source m_stop;
    std::optional<nearkit::Result<T>> m_result;
};

// The recognised text of one image.
using OcrTicket = OcrTask<std::string>;

// OCR threads of their own, apart from the tool-call workers, so that calls waiting for
// recognition can never starve the threads that would do it. Engines are borrowed from the
// process's engine shelf for each job, so the threads and the readers that take jobs back
// share one engine per core.
class OcrPool {
public:
    using Recognize = std::function<nearkit::Result<std::string>(const GreyImage&, std::stop_token)>;

    // One thread per recognition at once by default: recognition is bound by the processor,
    // one core per page.
    explicit OcrPool(unsigned threadCount = recognitionsAtOnce(), Recognize recognize = nullptr);
    ~OcrPool();   // cancels what is queued or running, then joins
    OcrPool(const OcrPool&) = delete;
    OcrPool& operator=(const OcrPool&) = delete;

    // The pool of the process, started on first use.
    static OcrPool& shared();

    unsigned threadCount() const { return static_cast<unsigned>(m_threads.size()); }

    // Queues the recognition of a whole image; jobs start in order of submission.
    std::shared_ptr<OcrTicket> submit(GreyImage image);

    // Queues any work that uses an engine (a band of an image, say).
    template<typename T>
    std::shared_ptr<OcrTask<T>> submit(typename OcrTask<T>::Work work)
    {
        auto task = std::make_shared<OcrTask<T>>(std::move(work));
        enqueue(task);
        return task;
    }

private:
    void enqueue(std::shared_ptr<OcrJob> job);
    void work();

    Recognize m_recognize;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<OcrJob>> m_queue;
    std::vector<std::shared_ptr<OcrJob>> m_running;
    bool m_stopping = false;
    std::vector<std::jthread> m_threads;
};

}
