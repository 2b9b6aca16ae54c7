#include "ui/InstanceChannel.h"

#include "base/Paths.h"
#include "ui/Localization.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cstdlib>

namespace nearkit::ui {

namespace {

constexpr char kReopen[] = "reopen\n";
constexpr int kTimeoutMilliseconds = 2000;
// How long a start waits for another one that holds the lock to begin answering: it may be
// starting up itself, or busy drawing its first window.
constexpr int kClaimPatienceMilliseconds = 10000;

}

QString InstanceChannel::socketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime && fileKind(runtime) == FileKind::Folder ? std::string(runtime) + "/nearkit" : cacheHome() + "/nearkit";
    return qText(folder + "/app.socket");
}

InstanceChannel::Role InstanceChannel::claim()
{
    std::string folder = parentFolder(socketPath().toStdString());
    makeFolders(folder);
    // Process-lifetime: the lock is released when the process ends, however it ends.
    static auto* lock = new QLockFile(qText(folder + "/app.lock"));
    // Never taken over for its age, only when the process that holds it is gone.
    lock->setStaleLockTime(0);
    QDeadlineTimer patience(kClaimPatienceMilliseconds);
    for (;;) {
        if (lock->tryLock(0))
            return Role::primary;
        if (askRunningInstanceToReopen())
            return Role::reachedRunningApp;
        if (patience.hasExpired())
            return Role::runningAppSilent;
        QThread::msleep(100);
    }
}

bool InstanceChannel::askRunningInstanceToReopen()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kTimeoutMilliseconds))
        return false;
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(kTimeoutMilliseconds))
        return false;
    // Wait for the running app to take it, so that its window is up when we end.
    socket.waitForReadyRead(kTimeoutMilliseconds);
    return true;
}

bool InstanceChannel::listen()
{
    QString path = socketPath();
    makeFolders(parentFolder(path.toStdString()));
    // This process holds the app lock, so a socket file left there is stale.
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path))
        return false;
    QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (auto* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                bool reopen = socket->readLine(64) == kReopen;
                socket->write("ok\n");
                socket->disconnectFromServer();
                if (reopen)
                    emit reopenRequested();
            });
        }
    });
    return true;
}

}
