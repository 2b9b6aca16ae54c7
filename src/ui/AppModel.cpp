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

void AppModel::refreshStatuses()
{
    std::map<Client, Status> statuses;
    for (Client client : ClientSetup::allClients)
        statuses[client] = ClientSetup::status(client, m_environment.places(), m_environment.executable());
    m_statuses = std::move(statuses);
    emit changed();
    refreshUsage();
}

void AppModel::refreshUsage()
{
    if (m_usageReading) {
        m_usageStale = true;
        return;
    }
    m_usageReading = true;
    runThenCallback(
        m_defaults, this,
        [](mcp::DefaultsStore& store) { return mcp::UsageLog(store, [] { return WallClock::now(); }).entries(); },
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
    m_windows.show(kSetupWindowKey, QCoreApplication::translate("AppModel", "Tarsel Nearkit"),
                   [this] { return std::make_unique<SetupView>(*this); });
}

void AppModel::connect(Client client)
{
    if (m_busyClient)
        return;
    m_busyClient = client;
    m_setupMessage.reset();
    emit changed();

    runThenCallback(
        this,
        [client, places = m_environment.places(), executable = m_environment.executable()] {
            auto outcome = performConnect(client, places, executable);
            return outcome ? std::optional<Failure>() : std::optional<Failure>(outcome.error());
        },
        [this, client](std::optional<Failure> failure) { finishConnect(client, failure); });
}

nearkit::Result<Ok, AppModel::Failure> AppModel::performConnect(Client client, const ClientSetup::Places& places,
                                                               const std::string& executable)
{
    return ClientSetup::connect(client, places, executable);
}

void AppModel::finishConnect(Client client, const std::optional<Failure>& failure)
{
    m_busyClient.reset();
    refreshStatuses();
    if (failure) {
        setSetupMessage(localized(failure->localizable()));
        return;
    }
    QString hint = QCoreApplication::translate(ClientSetup::kTranslationContext, ClientSetup::reloadHint(client));
    setSetupMessage(withArguments(QCoreApplication::translate("AppModel", "Added to %1. %2"),
                                  { qText(ClientSetup::displayName(client)), hint }));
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
