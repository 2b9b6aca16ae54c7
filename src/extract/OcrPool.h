#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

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

// The text of one image, recognised ahead of need by the OCR threads. Shared by the pool and the
// reader that submitted it; any thread may take or cancel it.
class OcrTicket {
public:
    using Recognize = std::function<nearkit::Result<std::string>(const GreyImage&, std::stop_token)>;

    // Done: its result. Running on an OCR thread: waits for it. Not started: taken back from the
    // queue and recognised on the calling thread, so a reader never waits for a job that no
    // thread has begun. Cancelled: Error::cancellation(). Several threads may take it; each gets
    // the same result.
    nearkit::Result<std::string> take();

    // Not started: it never runs, and its image is released now. Running: it is asked to stop
    // and its result is discarded. Done: the result is dropped.
    void cancel();

    OcrTicket(GreyImage image, Recognize recognize) : m_image(std::move(image)), m_recognize(std::move(recognize)) { }

private:
    friend class OcrPool;
    enum class State { Waiting, Running, Done, Cancelled };

    // Runs the job if nobody has started it yet; called by an OCR thread or a taker.
    void runIfWaiting();

    std::mutex m_mutex;
    std::condition_variable m_finished;
    State m_state = State::Waiting;
    GreyImage m_image;
    Recognize m_recognize;
    std::stop_source m_stop;
    std::optional<nearkit::Result<std::string>> m_result;
};

// OCR threads of their own, apart from the tool-call workers, so that calls waiting for
// recognition can never starve the threads that would do it. Each thread recognises on its
// own engine, made on its first job and reused for every later one.
class OcrPool {
public:
    // One thread per core by default: recognition is bound by the processor, one core per page.
    explicit OcrPool(unsigned threadCount = std::max(1u, std::thread::hardware_concurrency()),
        OcrTicket::Recognize recognize = nullptr);
    ~OcrPool();   // cancels what is queued, lets running jobs finish, then joins
    OcrPool(const OcrPool&) = delete;
    OcrPool& operator=(const OcrPool&) = delete;

    // The pool of the process, started on first use.
    static OcrPool& shared();

    // Queues the image; jobs start in order of submission.
    std::shared_ptr<OcrTicket> submit(GreyImage image);

private:
    void work();

    OcrTicket::Recognize m_recognize;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<OcrTicket>> m_queue;
    bool m_stopping = false;
    std::vector<std::jthread> m_threads;
};

}
