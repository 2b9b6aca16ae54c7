#pragma once

#include "base/MainExecutor.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit::mcp {

class MCPServer;

// Writes answers to the AI app. Main thread only, so answers never interleave.
// Once the peer has closed its end, answers are dropped: the process never blocks on them.
class AnswerWriter {
public:
    explicit AnswerWriter(int fd) : m_fd(fd) { }
    void writeLine(std::string_view text);
    bool broken() const { return m_broken; }

private:
    int m_fd;
    bool m_broken = false;
};

// Counts the lines whose processing has not finished, so the end of input can wait for them.
class LineGroup {
public:
    void enter();
    void leave();
    // True when every line finished before the deadline.
    bool waitUntilEmpty(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_count = 0;
};

struct StdioLoopSettings {
    int input = 0;
    MainExecutor* main = nullptr;
    AnswerWriter* writer = nullptr;
    // Runs on the main thread before anything is read; the server lives as long as the process.
    std::function<MCPServer&()> makeServer;
    std::chrono::milliseconds drainTime = std::chrono::milliseconds(5000);
    // Runs on the reader thread once input has ended and the lines have finished or the
    // drain time has passed. The process ends here.
    std::function<void()> end;
};

// The reader thread: reads lines until end of input and hands each to the server on the main
// thread without waiting for it.
void runStdioLoop(const StdioLoopSettings& settings);

}
