#pragma once
// One window per user: the first start listens on a local socket in the user's runtime folder;
// a later start hands its file names to it over that socket and ends instead of opening a
// second window.
//
// The message is the file names as absolute paths, a QStringList in a QDataStream after its
// length in bytes (any character may be in a file name); the listener answers "ok\n" once it
// has read them, and takes them only when the sender, having seen the answer, says "y" and ends.
// A sender that gave up waiting goes its own way without that word, and the files are dropped
// here: each start's files have exactly one window.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velmora {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath: where the socket lives; empty gives the per-user default (and when even that
    // is empty, handOff() and listen() always fail).
    explicit SingleInstance(const QString& socketPath = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket in the user's runtime folder; empty when there is no such folder.
    static QString defaultSocketPath();

    // Hands the files to a running window. True when one took them (the caller then ends);
    // false when none is running.
    bool handOff(const QStringList& files, int timeoutMs = 5000);

    // Starts listening for later starts. A socket left behind by a program that has ended is
    // replaced; one that a running program answers on is not (false).
    bool listen();

    QString socketPath() const { return socketPath_; }

signals:
    // A later start handed these files over (possibly none: it only asks for the window).
    void filesReceived(const QStringList& files);

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

// File names from the command line as absolute paths, resolved against the working folder of
// the start that received them.
QStringList absoluteFileArguments(const QStringList& arguments, const QString& workingFolder);

}  // namespace velmora
