#include "pdf/PdfInfo.h"
#include "ServerHarness.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace nearkit::test {

ServerHarness::ServerHarness(mcp::ToolEngines engines, mcp::UsageRecorder* usage, std::chrono::milliseconds drainTime)
{
    if (pipe2(m_input, O_CLOEXEC) || pipe2(m_output, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    m_workers = std::make_unique<WorkerPool>(4);
    m_writer = std::make_unique<mcp::AnswerWriter>(m_output[1]);
    m_answers.setDescriptor(m_output[0]);
    m_mainThread = std::thread([this] { m_main.run(); });

    mcp::StdioLoopSettings settings;
    settings.input = m_input[0];
    settings.main = &m_main;
    settings.writer = m_writer.get();
    settings.drainTime = drainTime;
    std::promise<void> built;
    settings.makeServer = [this, usage, &built, engines = std::move(engines)]() -> mcp::MCPServer& {
        m_server = std::make_unique<mcp::MCPServer>(m_main, *m_workers, mcp::MCPServer::Settings { [] { return false; }, usage, engines });
        built.set_value();
        return *m_server;
    };
    settings.end = [this] {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_endedChanged.notify_all();
    };
    auto serverExists = built.get_future();
    m_readerThread = std::thread([settings = std::move(settings)] { runStdioLoop(settings); });
    serverExists.wait();   // so that onMain always finds the server
}

ServerHarness::~ServerHarness()
{
    closeInput();
    m_readerThread.join();
    m_workers.reset();   // finishes work in flight, whose answers then go nowhere
    // Stopped from its own queue, so that the answers the workers posted are still given.
    m_main.post([this] { m_main.stop(); });
    m_mainThread.join();
    close(m_input[0]);
    close(m_output[0]);
    close(m_output[1]);
}

void ServerHarness::send(std::string_view line)
{
    std::string bytes(line);
    bytes += '\n';
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(m_input[1], data, left);
        if (n <= 0)
            throw std::runtime_error("write to the server failed");
        data += n;
        left -= static_cast<size_t>(n);
    }
}

void ServerHarness::closeInput()
{
    if (m_input[1] >= 0)
        close(m_input[1]);
    m_input[1] = -1;
}

std::optional<std::string> ServerHarness::answer(std::chrono::milliseconds timeout)
{
    return m_answers.readLine(std::chrono::steady_clock::now() + timeout);
}

bool ServerHarness::endedWithin(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_endedChanged.wait_for(lock, timeout, [&] { return m_ended; });
}

mcp::ToolEngines sleepingEngines()
{
    mcp::ToolEngines engines;
    engines.extractText = [](const mcp::ExtractTextRequest& request, std::stop_token stop) -> Result<std::string> {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(request.path));
        while (std::chrono::steady_clock::now() < until) {
            if (stop.stop_requested())
                return fail(Error::cancellation());
            std::this_thread::sleep_for(5ms);
        }
        return "slept " + request.path + " pages=" + request.pages.value_or("-");
    };
    engines.pdfInfo = [](const std::string& path, std::stop_token) -> Result<std::string> {
        return fail(Error { "No PDF at " + path + "." });
    };
    engines.searchFiles = [](const mcp::SearchFilesRequest& request, std::stop_token) -> Result<std::string> {
        return "query=" + request.query + " folder=" + request.folder.value_or("-") + " kind=" + request.kind.value_or("-")
            + " limit=" + std::to_string(request.limit);
    };
    engines.findInFile = [](const mcp::FindInFileRequest& request, std::stop_token) -> Result<std::string> {
        return "path=" + request.path + " query=" + request.query + " pages=" + request.pages.value_or("-")
            + " limit=" + std::to_string(request.limit);
    };
    return engines;
}

}
