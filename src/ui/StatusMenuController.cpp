#include "ui/StatusMenuController.h"

#include "ui/AppModel.h"
#include "ui/DirectUpdater.h"
#include "ui/Icons.h"
#include "ui/Localization.h"
#include "ui/RelativeTime.h"
#include "ui/UsageMatching.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

namespace nearkit::ui {

namespace {

void addLine(QMenu& menu, const QString& title, std::optional<Symbol> symbol = std::nullopt)
{
    auto* line = menu.addAction(title);
    if (symbol)
        line->setIcon(symbolIcon(*symbol));
    line->setEnabled(false);
}

}

StatusMenuController::StatusMenuController(AppModel& model) : m_model(model)
{
    QString name = QCoreApplication::translate("StatusMenu", "Tarsel Nearkit");
    m_statusItem.setIcon(symbolIcon(Symbol::menuBarIcon));
    m_statusItem.setToolTip(name);
    m_menu.setTitle(name);
    m_menu.setAccessibleName(name);
    QObject::connect(&m_menu, &QMenu::aboutToShow, this, [this] { rebuildMenu(m_menu); });
    // The usage log is read in the background when the menu opens: an open menu takes in what
    // that read brings.
    QObject::connect(&model, &AppModel::changed, this, [this] {
        if (m_menu.isVisible())
            fillMenu(m_menu);
    });
    m_menu.installEventFilter(this);
    // Some panels open the menu without announcing it; a first build makes it never empty.
    rebuildMenu(m_menu);
    m_statusItem.setContextMenu(&m_menu);
    // A left click opens the same menu, as a macOS menu-bar icon does.
    QObject::connect(&m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu.popup(QCursor::pos());
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_statusItem.show();
}

void StatusMenuController::rebuildMenu(QMenu& menu)
{
    m_model.refreshStatuses();
    fillMenu(menu);
}

void StatusMenuController::fillMenu(QMenu& menu)
{
    using Kind = ClientSetup::Status::Kind;
    menu.clear();
    const auto& usage = m_model.usage();

    bool connected = false;
    for (auto client : ClientSetup::allClients) {
        auto found = m_model.statuses().find(client);
        if (found == m_model.statuses().end())
            continue;
        QString name = qText(ClientSetup::displayName(client));
        if (found->second.kind == Kind::added) {
            addLine(menu, withArguments(QCoreApplication::translate("StatusMenu", "%1: connected"), { name }), Symbol::checkmarkCircle);
            connected = true;
        } else if (found->second.kind == Kind::addedElsewhere) {
            addLine(menu, withArguments(QCoreApplication::translate("StatusMenu", "%1: points to another copy"), { name }), Symbol::warningTriangle);
        }
    }
    // Until the configuration files have been read there is nothing true to say; the menu is
    // filled again when they have.
    if (!connected && !m_model.statuses().empty())
        addLine(menu, QCoreApplication::translate("StatusMenu", "Not connected to an AI app yet"), Symbol::circleDashed);

    if (auto total = usageTotal(usage)) {
        addLine(menu,
            withArguments(QCoreApplication::translate("StatusMenu", "%1 tool calls, last %2"),
                { QString::number(total->calls), relativeTime(total->latest, WallClock::now()) }));
    }

    menu.addSeparator();
    auto* connect = menu.addAction(QCoreApplication::translate("StatusMenu", "Connect AI Apps\u2026"), this, &StatusMenuController::showSetup);
    connect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu.addSeparator();
    menu.addAction(QCoreApplication::translate("StatusMenu", "Check for Updates\u2026"), this, &StatusMenuController::checkForUpdates);
    menu.addSeparator();
    // "Tray", not "Menu Bar": a Linux panel has no menu bar; the icon sits in its tray.
    auto* quit = menu.addAction(QCoreApplication::translate("StatusMenu", "Quit Tray Icon"), this, &StatusMenuController::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Qt matches shortcuts only for menus inside a menu bar; in the tray's popup the open menu
// itself answers Ctrl+, and Ctrl+Q.
bool StatusMenuController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_menu || event->type() != QEvent::KeyPress)
        return false;
    QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (auto* action : m_menu.actions()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled()) {
            m_menu.close();
            action->trigger();
            return true;
        }
    }
    return false;
}

void StatusMenuController::showSetup()
{
    m_model.showSetup();
}

void StatusMenuController::checkForUpdates()
{
    m_model.updater().checkForUpdates();
}

void StatusMenuController::quit()
{
    QCoreApplication::quit();
}

}
