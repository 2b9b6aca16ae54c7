#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace nearkit::ui {

class AppModel;

// The tray icon and its menu: one line per AI app that is registered, the total of tool calls
// with the time of the last one, and the commands. The menu is rebuilt from the model, the
// configuration files and the usage log every time it is about to open.
class StatusMenuController : public QObject {
    Q_OBJECT

public:
    // The icon appears in the tray when the desktop has one; the menu works either way.
    explicit StatusMenuController(AppModel& model);

    QMenu& menu() { return m_menu; }
    QSystemTrayIcon& statusItem() { return m_statusItem; }

    void rebuildMenu(QMenu& menu);
    // Refills the menu from the model as it stands, without refreshing it.
    void fillMenu(QMenu& menu);

    void showSetup();
    void checkForUpdates();
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppModel& m_model;
    QSystemTrayIcon m_statusItem;
    QMenu m_menu;
};

}
