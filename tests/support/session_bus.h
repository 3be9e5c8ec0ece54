#pragma once
// A private D-Bus session bus for a test (dbus-daemon --session), with a small notification
// server of the test's own on it: it owns org.freedesktop.Notifications, answers Notify with an
// id and records every call, records the launcher entry's Update signals, and can invoke an
// action the way a desktop does when the user clicks it. The server runs in a thread of its own,
// so a blocking call from the test's thread gets its answer.
#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace velmora::test {

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

struct LauncherUpdate {
    QString appUri;
    QVariantMap properties;
};

class NotificationServer;

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the daemon; false with a reason when it cannot.
    bool start(QString* error);
    // A new connection of the program under test to this bus.
    QDBusConnection connect(const QString& name);
    // Puts the notification server on the bus; false when it cannot own its name.
    bool startNotificationServer();

    std::vector<NotifyCall> notifyCalls() const;
    std::vector<LauncherUpdate> launcherUpdates() const;
    // Emits ActionInvoked(id, key) from the server, as a desktop does on a click.
    void invokeAction(uint id, const QString& key);

private:
    QProcess daemon_;
    QString address_;
    QStringList connectionNames_;
    QThread serverThread_;
    NotificationServer* server_ = nullptr;  // lives in serverThread_
};

}  // namespace velmora::test
