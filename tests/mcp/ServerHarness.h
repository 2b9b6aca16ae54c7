#pragma once

#include "pdf/PdfInfo.h"
#include "base/MainExecutor.h"
#include "base/WorkerPool.h"
#include "mcp/MCPServer.h"
#include "mcp/StdioTransport.h"
#include "mcp/UsageRecorder.h"
#include "support/LineReader.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nearkit::test {

using namespace std::chrono_literals;

// The whole server of one process — transport, main executor, workers, dispatcher — inside the
// test, with pipes for standard input and output and engines of the test's choosing.
class ServerHarness {
public:
    explicit ServerHarness(mcp::ToolEngines engines, mcp::UsageRecorder* usage = nullptr,
        std::chrono::milliseconds drainTime = 5000ms);
    ~ServerHarness();

    void send(std::string_view line);   // a line feed is added
    void closeInput();
    // The next answer line, or nothing within the time-out.
    std::optional<std::string> answer(std::chrono::milliseconds timeout = 10s);
    // True once the transport has finished draining after the end of input.
    bool endedWithin(std::chrono::milliseconds timeout);
    // Runs `work` on the main thread and waits for it, to look at the server's state.
    template<typename F>
    auto onMain(F&& work) -> decltype(work(std::declval<mcp::MCPServer&>()));

private:
    int m_input[2] {};
    int m_output[2] {};
    MainExecutor m_main;
    std::unique_ptr<WorkerPool> m_workers;
    std::unique_ptr<mcp::AnswerWriter> m_writer;
    std::unique_ptr<mcp::MCPServer> m_server;
    std::thread m_mainThread;
    std::thread m_readerThread;
    std::mutex m_mutex;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
    LineReader m_answers;
};

template<typename F>
auto ServerHarness::onMain(F&& work) -> decltype(work(std::declval<mcp::MCPServer&>()))
{
    using Value = decltype(work(std::declval<mcp::MCPServer&>()));
    std::promise<Value> promise;
    m_main.post([&] { promise.set_value(work(*m_server)); });
    return promise.get_future().get();
}

// Engines whose extractText sleeps for the number of milliseconds given as the path, looking at
// the stop token every 5 ms, then answers "slept {path} pages={pages}". pdfInfo fails at once;
// searchFiles and findInFile echo their requests.
mcp::ToolEngines sleepingEngines();

}
