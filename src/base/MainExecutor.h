#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nearkit {

// The serial executor of one thread: everything the server does to its own state runs here,
// one task at a time, in the order posted. It stands where other platforms have a main queue.
class MainExecutor {
public:
    using Task = std::function<void()>;

    // Any thread.
    void post(Task task);

    // Runs tasks on the calling thread until stop() is called; the calling thread becomes
    // the executor's thread. A stopped executor can run again.
    void run();
    void stop();

    bool isCurrentThread() const { return std::this_thread::get_id() == m_owner; }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopped = false;
    std::thread::id m_owner;
};

}
