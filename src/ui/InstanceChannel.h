#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace nearkit::ui {

// How a second start of the menu-bar app reaches the one already running: a local socket that
// only this user can open, in $XDG_RUNTIME_DIR (or the cache folder). Server processes (--mcp)
// never take part.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    static QString socketPath();

    // Asks a running app to open its setup window. True when one was reached.
    static bool askRunningInstanceToReopen();

    // Starts answering later starts. False when the socket cannot be made (the app still
    // runs; a second start then simply runs a second app).
    bool listen();

signals:
    void reopenRequested();

private:
    QLocalServer m_server;
};

}
