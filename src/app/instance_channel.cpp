#include "app/instance_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace corvelle {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");
/// A client that says nothing within this time is dropped.
constexpr int kClientTimeoutMs = 2000;

QString socketPath(const QString &directory)
{
    return QDir(directory).filePath(QString::fromLatin1(InstanceServer::socketName));
}

} // namespace

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
    , _server(new QLocalServer(this))
{
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &InstanceServer::_serveNext);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString &directory)
{
    const QString path = socketPath(directory);
    // Only the holder of the instance lock gets here, so a socket file already there is a
    // leftover of a copy that is gone.
    QLocalServer::removeServer(path);
    if (_server->listen(path))
        return true;
    qWarning("Cannot listen for other starts of the program on %s: %s", qPrintable(path),
             qPrintable(_server->errorString()));
    return false;
}

void InstanceServer::close()
{
    _server->close();
}

void InstanceServer::_serveNext()
{
    while (QLocalSocket *client = _server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, client, [this, client] {
            if (client->bytesAvailable() < kRaise.size() && !client->canReadLine())
                return;
            const QByteArray line = client->readLine(kRaise.size() + 1);
            if (line == kRaise) {
                client->write(kRaised);
                client->flush();
                Q_EMIT raiseRequested();
            }
            client->disconnectFromServer();
        });
        // One that says nothing goes.
        QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
    }
}

bool InstanceServer::askToRaise(const QString &directory, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(directory));
    const int ms = int(timeout.count());
    if (!socket.waitForConnected(ms))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(ms))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ms))
            return false;
    }
    return socket.readLine() == kRaised;
}

} // namespace corvelle
