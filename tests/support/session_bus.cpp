#include "tests/support/session_bus.h"

#include <QDBusMessage>
#include <QMetaObject>
#include <QMutexLocker>

#include "tests/support/announcing_process.h"

namespace velmora::test {

// The class info sets the interface name under which the slots are exported. Slots write the
// records in the server's thread while the test reads them from another, hence the lock in both.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

    std::vector<NotifyCall> calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    std::vector<LauncherUpdate> updates() const
    {
        QMutexLocker lock(&mutex_);
        return updates_;
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        QMutexLocker lock(&mutex_);
        calls_.push_back({appName, replacesId, icon, summary, body, actions, hints, timeout});
        // Ids follow the call count: the first call gets 101, the second 102. A replacing call
        // also gets a new id, and its replacesId is just recorded.
        return static_cast<uint>(calls_.size()) + 100;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

    void launcherUpdate(const QString& appUri, const QVariantMap& properties)
    {
        QMutexLocker lock(&mutex_);
        updates_.push_back({appUri, properties});
    }

    void emitActionInvoked(uint id, const QString& key)
    {
        // The class declares no such Qt signal, so the D-Bus message is built by hand.
        QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        invoked << id << key;
        bus_.send(invoked);
    }

private:
    QDBusConnection bus_;
    mutable QMutex mutex_;
    std::vector<NotifyCall> calls_;
    std::vector<LauncherUpdate> updates_;
};

SessionBus::SessionBus() = default;

SessionBus::~SessionBus()
{
    // The server belongs to the other thread, so its deletion is requested there, before that
    // thread's loop is told to quit. The daemon is stopped last, after the connections are closed.
    if (server_) {
        QMetaObject::invokeMethod(server_, "deleteLater");
        serverThread_.quit();
        serverThread_.wait(5000);
    }
    for (const QString& name : connectionNames_)
        QDBusConnection::disconnectFromBus(name);
    stopProcess(daemon_);
}

bool SessionBus::start(QString* error)
{
    // `--nofork` keeps the daemon as the direct child process, which the destructor can then stop.
    return startAnnouncingProcess(daemon_, QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, &address_,
        error);
}

QDBusConnection SessionBus::connect(const QString& name)
{
    // Remembered so that the destructor can close it. Qt hands back the existing connection when a
    // name is used again, so separate clients need separate names.
    connectionNames_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

bool SessionBus::startNotificationServer()
{
    QDBusConnection bus = connect(QStringLiteral("velmora-test-notification-server"));
    if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return false;
    server_ = new NotificationServer(bus);
    // Must come before the object is registered, so that incoming calls are delivered in the
    // server's thread.
    server_->moveToThread(&serverThread_);
    serverThread_.start();
    bool ok =
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server_, QDBusConnection::ExportAllSlots);
    // Empty service and path accept the signal from any sender. `ok` is tested last so that this
    // subscription is attempted even if registering failed.
    ok = bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
             QStringLiteral("Update"), server_, SLOT(launcherUpdate(QString, QVariantMap))) &&
        ok;
    return ok;
}

std::vector<NotifyCall> SessionBus::notifyCalls() const
{
    return server_ ? server_->calls() : std::vector<NotifyCall>{};
}

std::vector<LauncherUpdate> SessionBus::launcherUpdates() const
{
    return server_ ? server_->updates() : std::vector<LauncherUpdate>{};
}

void SessionBus::invokeAction(uint id, const QString& key)
{
    // Queued, so this returns before the signal is sent. `id` is meant to be one that Notify
    // returned, such as 101.
    if (server_)
        QMetaObject::invokeMethod(
            server_, "emitActionInvoked", Qt::QueuedConnection, Q_ARG(uint, id), Q_ARG(QString, key));
}

}  // namespace velmora::test

#include "session_bus.moc"
