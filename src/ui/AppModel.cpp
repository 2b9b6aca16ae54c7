#include "ui/AppModel.h"

#include "base/Paths.h"
#include "setup/ExecutableLocation.h"
#include "ui/BackgroundTask.h"
#include "ui/DirectUpdater.h"
#include "ui/Localization.h"
#include "ui/SetupView.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace nearkit::ui {

AppModel::Environment AppModel::Environment::standard()
{
    return { [] { return ClientSetup::Places::current(); }, [] { return ClientSetup::currentExecutablePath().value_or(""); } };
}

AppModel::AppModel(mcp::DefaultsThread& defaults, DirectUpdater& updater, Environment environment)
    : m_defaults(defaults)
    , m_updater(updater)
    , m_environment(std::move(environment))
{
    refreshStatuses();
}

void AppModel::start()
{
    m_updater.start();
    // Written before the window opens, so that it opens by itself only once, even if this
    // launch ends early. A store that cannot be read shows the window again next time.
    runThenCallback(
        m_defaults, this,
        [](mcp::DefaultsStore& store) {
            if (store.flag(kSetupShownDefaultsKey).value_or(false))
                return false;
            store.setFlag(kSetupShownDefaultsKey, true);
            return true;
        },
        [this](bool firstLaunch) {
            if (firstLaunch)
                showSetup();
        });
    if (!m_observingActivation) {
        m_observingActivation = true;
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshStatuses();
        });
    }
}

namespace {

// Runs on a background thread.
AppModel::StatusReading readStatuses(
    std::atomic<uint64_t>& counter, const AppModel::Environment& environment, const ClientSetup::Places& places, const std::string& executable)
{
    AppModel::StatusReading reading { ++counter, {} };
    for (auto client : ClientSetup::allClients)
        reading.statuses[client] = environment.readStatus(client, places, executable);
    return reading;
}

}

void AppModel::refreshStatuses()
{
    readStatusesInBackground();
    refreshUsage();
}

void AppModel::readStatusesInBackground()
{
    if (m_statusesReading) {
        m_statusesStale = true;
        return;
    }
    m_statusesReading = true;
    runThenCallback(
        this,
        [counter = m_readingCounter, environment = m_environment, places = m_environment.places(), executable = m_environment.executable()] {
            return readStatuses(*counter, environment, places, executable);
        },
        [this](StatusReading reading) {
            m_statusesReading = false;
            applyStatuses(std::move(reading));
            if (std::exchange(m_statusesStale, false))
                readStatusesInBackground();
        });
}

void AppModel::applyStatuses(StatusReading reading)
{
    if (reading.number <= m_shownReading)
        return;
    m_shownReading = reading.number;
    if (reading.statuses == m_statuses)
        return;
    m_statuses = std::move(reading.statuses);
    emit changed();
}

void AppModel::refreshUsage()
{
    if (m_usageReading) {
        m_usageStale = true;
        return;
    }
    m_usageReading = true;
    runThenCallback(
        m_defaults, this, [](mcp::DefaultsStore& store) { return mcp::UsageLog(store, [] { return WallClock::now(); }).entries(); },
        [this](mcp::UsageLog::Map usage) {
            m_usageReading = false;
            bool changes = usage != m_usage;
            m_usage = std::move(usage);
            if (std::exchange(m_usageStale, false))
                refreshUsage();
            if (changes)
                emit changed();
        });
}

void AppModel::showSetup()
{
    refreshStatuses();
    m_windows.show(kSetupWindowKey, QCoreApplication::translate("AppModel", "Tarsel Nearkit"), [this] { return std::make_unique<SetupView>(*this); });
}

void AppModel::connect(Client client)
{
    if (m_busyClient)
        return;
    m_busyClient = client;
    m_setupMessage.reset();
    emit changed();

    // The statuses are read again right after the registration, so that the row shows its
    // outcome together with the message.
    struct Outcome {
        std::optional<Failure> failure;
        StatusReading reading;
    };
    runThenCallback(
        this,
        [client, counter = m_readingCounter, environment = m_environment, places = m_environment.places(), executable = m_environment.executable()] {
            auto outcome = performConnect(client, places, executable);
            return Outcome { outcome ? std::nullopt : std::optional<Failure>(outcome.error()),
                readStatuses(*counter, environment, places, executable) };
        },
        [this, client](Outcome outcome) {
            applyStatuses(std::move(outcome.reading));
            finishConnect(client, outcome.failure);
        });
}

nearkit::Result<Ok, AppModel::Failure> AppModel::performConnect(Client client, const ClientSetup::Places& places, const std::string& executable)
{
    return ClientSetup::connect(client, places, executable);
}

void AppModel::finishConnect(Client client, const std::optional<Failure>& failure)
{
    m_busyClient.reset();
    refreshUsage();
    if (failure) {
        setSetupMessage(localized(failure->localizable()));
        return;
    }
    QString hint = QCoreApplication::translate(ClientSetup::kTranslationContext, ClientSetup::reloadHint(client));
    setSetupMessage(withArguments(QCoreApplication::translate("AppModel", "Added to %1. %2"), { qText(ClientSetup::displayName(client)), hint }));
}

void AppModel::copyTerminalCommand()
{
    QGuiApplication::clipboard()->setText(qText(ClientSetup::terminalCommand(m_environment.executable())));
    setSetupMessage(QCoreApplication::translate("AppModel", "Copied. Paste it in a terminal and press Enter."));
}

void AppModel::setSetupMessage(std::optional<QString> message)
{
    m_setupMessage = std::move(message);
    emit changed();
}

}
