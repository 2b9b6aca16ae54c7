#include "UiTestSupport.h"

#include "base/Paths.h"
#include "ui/BackgroundTask.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <sys/stat.h>

namespace nearkit::test {

namespace {

void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}

UiHome::UiHome(std::chrono::milliseconds storeBusyTimeout)
{
    std::map<std::string, std::string> environment {
        { "HOME", m_folder.path() },
        { "XDG_CONFIG_HOME", m_folder.file(".config") },
        { "XDG_CACHE_HOME", m_folder.file(".cache") },
        { "XDG_RUNTIME_DIR", m_folder.file("run") },
    };
    makeFolders(m_folder.file("run"));
    for (const auto& [name, value] : environment) {
        const char* old = std::getenv(name.c_str());
        m_savedEnvironment[name] = old ? std::optional<std::string>(old) : std::nullopt;
        setVariable(name, value);
    }
    m_defaults = std::make_unique<mcp::DefaultsStore>(defaultsPath());
    m_defaultsThread = std::make_unique<mcp::DefaultsThread>(defaultsPath(), storeBusyTimeout);
    m_updater = std::make_unique<ui::DirectUpdater>("", "1.0.0");
}

UiHome::~UiHome()
{
    m_model.reset();
    for (const auto& [name, value] : m_savedEnvironment)
        setVariable(name, value);
}

void UiHome::install(ClientSetup::Client client, bool held)
{
    switch (client) {
    case ClientSetup::Client::claudeCode: {
        std::string script = "#!/bin/sh\n"
                             "echo \"$*\" >> '" + m_folder.file("claude-runs.log") + "'\n";
        if (held)
            script += "while [ ! -e '" + m_folder.file("claude-released") + "' ]; do sleep 0.01; done\n";
        script += "if [ \"$2\" = add ]; then\n"
                  "  printf '{\"mcpServers\":{\"tarsel-nearkit\":{\"command\":\"%s\",\"args\":[\"--mcp\"]}}}' \"$7\" > '"
            + m_folder.file(".claude.json") + "'\nfi\n";
        std::string path = m_folder.write(".local/bin/claude", script);
        ::chmod(path.c_str(), 0755);
        break;
    }
    case ClientSetup::Client::claudeDesktop:
        makeFolders(m_folder.file("Applications/Claude.app"));
        break;
    case ClientSetup::Client::cursor:
        makeFolders(m_folder.file(".cursor"));
        break;
    case ClientSetup::Client::vsCode:
        makeFolders(m_folder.file(".config/Code/User"));
        break;
    case ClientSetup::Client::codex:
        makeFolders(m_folder.file(".codex"));
        break;
    case ClientSetup::Client::gemini:
        makeFolders(m_folder.file(".gemini"));
        break;
    }
}

void UiHome::registerAt(ClientSetup::Client client, const std::string& command)
{
    auto places = ClientSetup::Places::insideHome(m_folder.path());
    if (!ClientSetup::writeConfig(ClientSetup::configFile(client, places), command, ClientSetup::configFormat(client)))
        throw std::runtime_error("cannot register " + std::string(ClientSetup::rawValue(client)));
}

void UiHome::release(ClientSetup::Client client)
{
    if (client == ClientSetup::Client::claudeCode)
        m_folder.write("claude-released", "");
}

std::string UiHome::claudeRuns() const
{
    return fileKind(m_folder.file("claude-runs.log")) == FileKind::File ? readFile(m_folder.file("claude-runs.log")) : "";
}

ui::AppModel& UiHome::model(std::string executable)
{
    m_model.reset();
    m_model = std::make_unique<ui::AppModel>(*m_defaultsThread, *m_updater,
        ui::AppModel::Environment { [this] { return ClientSetup::Places::insideHome(path()); },
                                   [executable] { return executable; } });
    return *m_model;
}

ui::AppModel& UiHome::model(
    std::function<ClientSetup::Status(ClientSetup::Client, const ClientSetup::Places&, const std::string&)> readStatus)
{
    m_model.reset();
    m_model = std::make_unique<ui::AppModel>(*m_defaultsThread, *m_updater,
        ui::AppModel::Environment { [this] { return ClientSetup::Places::insideHome(path()); },
                                   [] { return std::string(kExecutable); }, std::move(readStatus) });
    return *m_model;
}

void UiHome::waitForDefaultsJobs()
{
    // Jobs run in the order posted and hand back in that order: once this one is back, so is
    // every one before it.
    bool back = false;
    ui::runThenCallback(*m_defaultsThread, QCoreApplication::instance(), [](mcp::DefaultsStore&) { return true; }, [&back](bool) { back = true; });
    if (!waitUntil([&] { return back; }, std::chrono::minutes(2)))
        throw std::runtime_error("the defaults jobs did not end");
}

void UiHome::recordUsage(const std::string& client, int64_t calls, double secondsAgo)
{
    auto at = WallClock::now() - std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(secondsAgo));
    mcp::UsageLog log(*m_defaults, [at] { return at; });
    bool written = bool(log.recordConnection(client));
    for (int64_t i = 0; i < calls; ++i)
        written = log.recordCall(client, true) && written;
    if (!written)
        throw std::runtime_error("the usage log refused a count");
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void waitForUsage(ui::AppModel& model)
{
    if (!waitUntil([&] { return !model.usageRefreshPending(); }))
        throw std::runtime_error("the usage log was not read in time");
}

void waitForStatuses(ui::AppModel& model, std::chrono::milliseconds timeout)
{
    if (!waitUntil([&] { return !model.statusRefreshPending(); }, timeout))
        throw std::runtime_error("the statuses were not read in time");
}

}
