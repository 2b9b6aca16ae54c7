#pragma once

#include "mcp/DefaultsStore.h"
#include "mcp/DefaultsThread.h"
#include "support/TempFolder.h"
#include "ui/AppModel.h"
#include "ui/DirectUpdater.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nearkit::test {

// The path the tests pretend the running Nearkit has; registrations point at it.
inline constexpr const char* kExecutable = "/opt/nearkit/bin/nearkit";

// A temporary home folder with the AI apps installed, registered or not, and the model of the
// menu-bar app over it. HOME and the XDG folders point into it while it lives.
class UiHome {
public:
    // `storeBusyTimeout`: how long the model's defaults store waits for another process's lock.
    explicit UiHome(std::chrono::milliseconds storeBusyTimeout = mcp::DefaultsStore::kBusyTimeout);
    ~UiHome();

    const TempFolder& folder() const { return m_folder; }
    std::string path() const { return m_folder.path(); }
    std::string defaultsPath() const { return m_folder.file(".config/nearkit/defaults.sqlite3"); }

    // Makes the client count as installed (Claude Code: a fake `claude` that records each of its
    // runs in claude-runs.log and registers; when `held`, only once release() lets it).
    void install(ClientSetup::Client client, bool held = false);
    void release(ClientSetup::Client client);
    // Writes the client's configuration with Nearkit's entry pointing at `command`.
    void registerAt(ClientSetup::Client client, const std::string& command);
    std::string claudeRuns() const;

    // A model over this home; `executable` is what it takes for its own path.
    ui::AppModel& model(std::string executable = kExecutable);
    mcp::DefaultsStore& defaults() { return *m_defaults; }
    // Runs the event loop until the model's defaults jobs posted so far have run and handed
    // back what they found.
    void waitForDefaultsJobs();

    // Records usage as server processes do, at `secondsAgo` before now.
    void recordUsage(const std::string& client, int64_t calls, double secondsAgo);

private:
    TempFolder m_folder;
    std::map<std::string, std::optional<std::string>> m_savedEnvironment;
    std::unique_ptr<mcp::DefaultsStore> m_defaults;
    std::unique_ptr<mcp::DefaultsThread> m_defaultsThread;   // the model's way to the same store
    std::unique_ptr<ui::DirectUpdater> m_updater;
    std::unique_ptr<ui::AppModel> m_model;
};

// Runs the event loop until `done` holds or `timeout` passes; true when it holds.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the event loop until the model's background read of the usage log has come back.
void waitForUsage(ui::AppModel& model);

}
