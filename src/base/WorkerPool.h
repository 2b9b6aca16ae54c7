#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace nearkit {

// The cores this process may run on (at least one), asked of the system once.
unsigned cores();

// Threads for blocking work (file reading, PDF, search). Jobs queue without limit and run in
// order of submission; a job whose stop token was triggered before it starts is handed the
// token anyway and is expected to return at once (see runDetached).
class WorkerPool {
public:
    using Job = std::function<void()>;

    // At least two threads, so that one long job never starves the others.
    explicit WorkerPool(unsigned threadCount = std::max(2u, cores()));
    ~WorkerPool();   // finishes the queued jobs, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(Job job);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::jthread> m_threads;
};

}
