#include "ui/InstanceChannel.h"

#include "base/Paths.h"
#include "ui/Localization.h"

#include <QLocalSocket>

#include <cstdlib>

namespace nearkit::ui {

namespace {

constexpr char kReopen[] = "reopen\n";
constexpr int kTimeoutMilliseconds = 2000;

}

QString InstanceChannel::socketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime && fileKind(runtime) == FileKind::Folder ? std::string(runtime) + "/nearkit"
                                                                                       : cacheHome() + "/nearkit";
    return qText(folder + "/app.socket");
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
    // Nobody answered askRunningInstanceToReopen, so a socket file left there is stale.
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

