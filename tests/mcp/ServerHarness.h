#pragma once

#include "base/MainExecutor.h"
#include "base/WorkerPool.h"
#include "mcp/MCPServer.h"
#include "mcp/StdioTransport.h"
#include "mcp/UsageRecorder.h"
#include "support/LineReader.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

namespace nearkit::test {

using namespace std::chrono_literals;

// Named gates that tool calls wait at until the test opens them, so that tests order calls by
// what they allow rather than by how long something takes. Every gate is open until closed.
class Gates {
public:
    void close(const std::string& name);
    void open(const std::string& name);
    void openAll();
    // Waits until `calls` calls wait at `name` (or the time-out, which only ends a test that
    // would otherwise hang); true when they do.
    bool awaitWaiting(const std::string& name, int calls = 1, std::chrono::milliseconds timeout = 60s);
    // For the engines: waits until `name` is open or `stop` is requested; false when it was.
    bool pass(const std::string& name, std::stop_token stop);

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::set<std::string> m_closed;
    std::map<std::string, int> m_waiting;
};

// The whole server of one process — transport, main executor, workers, dispatcher — inside the
// test, with pipes for standard input and output and engines of the test's choosing.
class ServerHarness {
public:
    // Engines the test leaves empty are the gated ones, at the harness's gates.
    explicit ServerHarness(mcp::ToolEngines engines = {}, mcp::UsageRecorder* usage = nullptr,
        std::chrono::milliseconds drainTime = 5000ms);
    ~ServerHarness();   // opens every gate first, so that calls still waiting end

    Gates& gates() { return m_gates; }

    void send(std::string_view line);   // a line feed is added
    void closeInput();
    // The next answer line, or nothing within the time-out.
    std::optional<std::string> answer(std::chrono::milliseconds timeout = 10s);
    // True once the transport has finished draining after the end of input.
    bool endedWithin(std::chrono::milliseconds timeout);
    // Holds the main thread at gate `name` (closed here) until the test opens it: lines read
    // meanwhile wait to be handed to the server, as behind a long parse.
    void holdMainAt(const std::string& name);
    // Runs `work` on the main thread and waits for it, to look at the server's state.
    template<typename F>
    auto onMain(F&& work) -> decltype(work(std::declval<mcp::MCPServer&>()));

private:
    Gates m_gates;   // outlives the workers, whose calls wait at it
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

// Engines whose extractText waits at the gate named by its path (at once when it is open) or
// until it is cancelled, then answers "passed {path} pages={pages}". pdfInfo fails at once;
// searchFiles and findInFile echo their requests.
mcp::ToolEngines gatedEngines(Gates& gates);

}
