#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace nearkit::ui {

// How a second start of the tray app reaches the one already running: a local socket that
// only this user can open, in $XDG_RUNTIME_DIR (or the cache folder). Server processes (--mcp)
// never take part.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    static QString socketPath();

    enum class Role {
        primary,             // this start is the app; listen() next
        reachedRunningApp,   // the running app was asked to open its window; this start ends
        runningAppSilent,    // another start holds the app but has not answered for seconds
    };
    // Makes this start the user's one app or hands over to the one running. The app lock next to
    // the socket is taken before anyone listens and held until the process ends, so that two
    // starts at the same moment (autostart and a click) never both become the app. A lock left
    // by a process that has ended is taken over.
    static Role claim();

    // Asks a running app to open its setup window. True when one was reached.
    static bool askRunningInstanceToReopen();

    // Starts answering later starts; only after claim() gave primary. False when the socket
    // cannot be made (the app still runs; later starts then report it as not answering).
    bool listen();

signals:
    void reopenRequested();

private:
    QLocalServer m_server;
};

}
