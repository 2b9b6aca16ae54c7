#pragma once

#include "mcp/DefaultsThread.h"
#include "mcp/UsageLog.h"
#include "setup/ClientSetup.h"
#include "ui/WindowPresenter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nearkit::ui {

class DirectUpdater;

// The single source of truth of the tray app: the AI apps' connection states, the message
// about the last setup action, the AI app being connected, and the usage that server processes
// record. The menu and the setup window only read it and call its operations, and redraw on
// `changed()`. Everything here runs on the UI thread, except what may wait (reading the AI apps'
// configuration files, which may be tens of megabytes, the registration, one at a time, and every
// use of the defaults store, which another process may hold locked for seconds): that runs on
// background threads and comes back as a change.
class AppModel : public QObject {
    Q_OBJECT

public:
    using Client = ClientSetup::Client;
    using Status = ClientSetup::Status;
    using Failure = ClientSetup::Failure;

    static constexpr const char* kSetupShownDefaultsKey = "Nearkit.setupShown";
    static constexpr const char* kSetupWindowKey = "setup";

    // Where the model looks for the AI apps and its own executable; read afresh at every use.
    // The defaults are the current user's places and /proc/self/exe (empty when it cannot be read).
    struct Environment {
        std::function<ClientSetup::Places()> places;
        std::function<std::string()> executable;
        // Reads one client's status; called on background threads.
        std::function<Status(Client, const ClientSetup::Places&, const std::string&)> readStatus = ClientSetup::status;
        static Environment standard();
    };

    // The model uses the store only through `defaults`, on the store's own thread.
    AppModel(mcp::DefaultsThread& defaults, DirectUpdater& updater, Environment environment = Environment::standard());

    // The usage log as last read: refreshed with the statuses, in the background.
    const mcp::UsageLog::Map& usage() const { return m_usage; }
    // Whether a read of the usage log is under way (tests wait for it).
    bool usageRefreshPending() const { return m_usageReading; }
    // The statuses as last read; empty until the first read has come back.
    const std::map<Client, Status>& statuses() const { return m_statuses; }
    // Whether a read of the statuses is under way (tests wait for it).
    bool statusRefreshPending() const { return m_statusesReading; }
    const std::optional<QString>& setupMessage() const { return m_setupMessage; }
    std::optional<Client> busyClient() const { return m_busyClient; }
    WindowPresenter& windows() { return m_windows; }
    DirectUpdater& updater() { return m_updater; }
    std::string executablePath() const { return m_environment.executable(); }

    // Called once at launch: prepares the update check, opens the setup window at the very
    // first launch (once the store has said so), and refreshes the statuses whenever the app
    // becomes active from then on.
    void start();
    // Starts a fresh read of every status and of the usage log in the background; each comes back
    // as one change, and only when it differs from what is shown.
    void refreshStatuses();
    void showSetup();

    // Starts adding Nearkit to `client` in the background and returns at once. Ignored while
    // another connect runs (any client): requests are dropped, not queued.
    void connect(Client client);
    // The registration itself; blocks. Reads no model state.
    static nearkit::Result<Ok, Failure> performConnect(Client client, const ClientSetup::Places& places, const std::string& executable);
    void finishConnect(Client client, const std::optional<Failure>& failure);

    void copyTerminalCommand();

signals:
    void changed();

public:
    // Every status, read in one go. `number` orders readings: one numbered later started later, so
    // it saw every registration that had finished when the earlier one started.
    struct StatusReading {
        uint64_t number = 0;
        std::map<Client, Status> statuses;
    };

private:
    void setSetupMessage(std::optional<QString> message);
    void refreshUsage();
    void readStatusesInBackground();
    // Takes in a reading unless a later one is shown already.
    void applyStatuses(StatusReading reading);

    mcp::DefaultsThread& m_defaults;
    DirectUpdater& m_updater;
    Environment m_environment;
    mcp::UsageLog::Map m_usage;
    bool m_usageReading = false;
    bool m_usageStale = false;   // asked for again while a read was under way
    std::map<Client, Status> m_statuses;
    bool m_statusesReading = false;
    bool m_statusesStale = false;   // asked for again while a read was under way
    uint64_t m_shownReading = 0;
    // Shared with the background reads, which may outlive the model.
    std::shared_ptr<std::atomic<uint64_t>> m_readingCounter = std::make_shared<std::atomic<uint64_t>>(0);
    std::optional<QString> m_setupMessage;
    std::optional<Client> m_busyClient;
    WindowPresenter m_windows;
    bool m_observingActivation = false;
};

}
