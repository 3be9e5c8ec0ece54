#include "platform/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velmora {

namespace {
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// The sender's word that it has seen the answer and ends: only then are the files taken. A
// sender that gave up waiting (the window was stopped or busy) closes without it and opens a
// window of its own, so the files never land in two windows.
const QByteArray kCommit = QByteArrayLiteral("y");
// The listener drops a sender that sends more than this (file names, not file contents).
constexpr qint64 kMaxMessage = 1 << 20;
}  // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? defaultSocketPath() : socketPath)
{}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();  // removes the socket file
}

QString SingleInstance::defaultSocketPath()
{
    // The runtime folder belongs to the user alone (mode 0700; Qt makes one under the temporary
    // folder when the session has none), so nobody else can reach the socket. Without one there
    // is no hand-over: every start opens its own window.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/velmora3gp.socket");
}

bool SingleInstance::handOff(const QStringList& files, int timeoutMs)
{
    if (socketPath_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << files;
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << quint32(body.size());
    }
    socket.write(message + body);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    if (!answer.startsWith(kAnswer))
        return false;
    socket.write(kCommit);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (socketPath_.isEmpty())
        return false;
    // Someone answering there is a running window. Otherwise a file left there belongs to a
    // program that has ended and goes; listen() then fails only when another start has just
    // taken the name.
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(1000))
        return false;
    QLocalServer::removeServer(socketPath_);
    if (!server_) {
        server_ = new QLocalServer(this);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    return server_->listen(socketPath_);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    if (socket->property("done").toBool())
        return;
    if (socket->property("answered").toBool()) {
        // Waiting for the sender's word; anything else ends the conversation.
        const QByteArray word = socket->readAll();
        if (word.isEmpty())
            return;
        socket->setProperty("done", true);
        if (word.startsWith(kCommit)) {
            const QStringList files = socket->property("files").toStringList();
            // Whoever takes the files may open a modal loop: the socket's own signal must have
            // returned before then, for the socket may be gone when the loop ends.
            QMetaObject::invokeMethod(this, [this, files] { emit filesReceived(files); }, Qt::QueuedConnection);
        }
        socket->disconnectFromServer();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxMessage) {
        socket->abort();
        return;
    }
    quint32 length = 0;
    if (buffer.size() >= 4) {
        QDataStream in(buffer);
        in >> length;
    }
    if (buffer.size() < 4 || buffer.size() - 4 < qint64(length)) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    QStringList files;
    QDataStream in(buffer.mid(4, length));
    in >> files;
    if (in.status() != QDataStream::Ok) {
        socket->setProperty("done", true);
        socket->abort();
        return;
    }
    socket->setProperty("answered", true);
    socket->setProperty("files", files);
    socket->write(kAnswer);
    socket->flush();
}

QStringList absoluteFileArguments(const QStringList& arguments, const QString& workingFolder)
{
    QStringList files;
    const QDir base(workingFolder);
    for (const QString& argument : arguments) {
        if (!argument.isEmpty())
            files << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    return files;
}

}  // namespace velmora
