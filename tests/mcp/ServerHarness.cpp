#include "ServerHarness.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace nearkit::test {

ServerHarness::ServerHarness(mcp::ToolEngines engines, mcp::UsageRecorder* usage, std::chrono::milliseconds drainTime)
{
    if (pipe2(m_input, O_CLOEXEC) || pipe2(m_output, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    auto gated = gatedEngines(m_gates);
    if (!engines.extractText)
        engines.extractText = gated.extractText;
    if (!engines.pdfInfo)
        engines.pdfInfo = gated.pdfInfo;
    if (!engines.searchFiles)
        engines.searchFiles = gated.searchFiles;
    if (!engines.findInFile)
        engines.findInFile = gated.findInFile;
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
        // The process ends here: whatever the server would write later goes nowhere, and the
        // test reads the end of the output, not a late answer.
        int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup3(nowhere, m_output[1], O_CLOEXEC);
        close(nowhere);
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
    m_gates.openAll();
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

void ServerHarness::holdMainAt(const std::string& name)
{
    m_gates.close(name);
    m_main.post([this, name] { m_gates.pass(name, {}); });
}

void Gates::close(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_closed.insert(name);
}

void Gates::open(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_closed.erase(name);
    m_changed.notify_all();
}

void Gates::openAll()
{
    std::lock_guard lock(m_mutex);
    m_closed.clear();
    m_changed.notify_all();
}

bool Gates::awaitWaiting(const std::string& name, int calls, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_waiting[name] >= calls; });
}

bool Gates::pass(const std::string& name, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    ++m_waiting[name];
    m_changed.notify_all();
    m_changed.wait(lock, stop, [&] { return !m_closed.contains(name); });
    --m_waiting[name];
    // A call cancelled while it waited ends as cancelled, even if the gate opened meanwhile.
    return !stop.stop_requested();
}

mcp::ToolEngines gatedEngines(Gates& gates)
{
    mcp::ToolEngines engines;
    engines.extractText = [&gates](const mcp::ExtractTextRequest& request, std::stop_token stop) -> Result<std::string> {
        if (!gates.pass(request.path, stop))
            return fail(Error::cancellation());
        return "passed " + request.path + " pages=" + request.pages.value_or("-");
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
