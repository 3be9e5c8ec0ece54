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
    return answer.startsWith(kAnswer);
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
    socket->setProperty("done", true);
    socket->setProperty("buffer", QByteArray());
    QStringList files;
    QDataStream in(buffer.mid(4, length));
    in >> files;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->write(kAnswer);
    socket->flush();
    emit filesReceived(files);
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
