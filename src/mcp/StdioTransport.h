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

// Counts the lines read whose processing has not finished, so the end of input can wait for them.
// A line is entered when read, handed once the server has taken it on the main thread (its
// parse done and its call under way) and left once answered; the two happen in either order.
class LineGroup {
public:
    void enter();
    void handed();
    void leave();
    // Waits until every line entered has been handed to the server, however long a busy main
    // thread takes, then until every one has finished or `drainTime` has passed since; true when
    // every line finished. The drain time is the calls' time: a line still being parsed when input
    // ends has not had any of it yet.
    bool drain(std::chrono::milliseconds drainTime);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_unfinished = 0;
    size_t m_unhanded = 0;
};

struct StdioLoopSettings {
    int input = 0;
    MainExecutor* main = nullptr;
    AnswerWriter* writer = nullptr;
    // Runs on the main thread before anything is read; the server lives as long as the process.
    std::function<MCPServer&()> makeServer;
    std::chrono::milliseconds drainTime = std::chrono::milliseconds(5000);
    // Runs on the reader thread once input has ended, every line has been handed to the server,
    // and the lines have finished or the drain time has passed since. The process ends here.
    std::function<void()> end;
};

// The reader thread: reads lines until end of input and hands each to the server on the main
// thread without waiting for it.
void runStdioLoop(const StdioLoopSettings& settings);

}
