#include "app/AppDelegate.h"

#include "app/MenuBarApp.h"

#include "ui/Icons.h"
#include "ui/Localization.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace nearkit::app {

namespace {

constexpr const char* kNotAnswering = "Tarsel Nearkit is already running but does not answer; end that process and start it again.\n";

[[noreturn]] void endWithoutDisplay()
{
    std::fputs(kNoDisplaySentence, stderr);
    std::fflush(stderr);
    ::_exit(1);
}

// Qt ends the process when its platform cannot start (a display that is set but unreachable);
// turn that into our one sentence and status 1 instead of an abort.
void platformFailureHandler(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        endWithoutDisplay();
}

}

void AppDelegate::applicationDidFinishLaunching()
{
    m_model = std::make_unique<ui::AppModel>(m_defaults, m_updater);
    m_menu = std::make_unique<ui::StatusMenuController>(*m_model);
    m_model->start();

    bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    QApplication::setQuitOnLastWindowClosed(!hasTray);
    if (!hasTray)
        m_model->showSetup();

    QObject::connect(&m_channel, &ui::InstanceChannel::reopenRequested, &m_channel, [this] { applicationShouldHandleReopen(); });
    m_channel.listen();
    startBackgroundIndexing();
}

void AppDelegate::applicationShouldHandleReopen()
{
    if (m_model)
        m_model->showSetup();
}

void AppDelegate::startBackgroundIndexing()
{
    m_indexer.start();
}

int runMenuBarModule(int& argc, char** argv)
{
    if (!hasDisplay())
        endWithoutDisplay();
    auto previousHandler = qInstallMessageHandler(platformFailureHandler);
    // Process-lifetime, like everything the delegate owns: a registration that hangs in a
    // child process must not hold up the end of the process.
    auto* application = new QApplication(argc, argv);
    qInstallMessageHandler(previousHandler);

    QApplication::setApplicationName("Nearkit");
    QApplication::setApplicationDisplayName("Tarsel Nearkit");
    QApplication::setApplicationVersion(QString::fromStdString(ui::DirectUpdater::defaultVersion()));
    QApplication::setDesktopFileName("nearkit");
    QApplication::setWindowIcon(ui::applicationIcon());

    switch (ui::InstanceChannel::claim()) {
    case ui::InstanceChannel::Role::primary: break;
    case ui::InstanceChannel::Role::reachedRunningApp: return 0;
    case ui::InstanceChannel::Role::runningAppSilent: std::fputs(kNotAnswering, stderr); return 1;
    }
    ui::installTranslations(*application);

    auto* delegate = new AppDelegate;
    delegate->applicationDidFinishLaunching();
    int status = QApplication::exec();
    std::fflush(stdout);
    ::_exit(status);
}

}
