/*
 * Asks two D-Bus services, one after the other, to hold off the screen saver and sleep, and gives
 * both back on destruction. The requests are independent: if one is skipped or fails, its member
 * keeps its empty value, which the two query methods report as not held. The screen saver is
 * released by sending its cookie back, the sleep lock by closing a descriptor.
 */
#include "platform/sleep_inhibit.h"

#include "base/version.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace velmora {

namespace {

// Shown by the desktop beside the program's name while sleep is held off.
const char* const kReason = QT_TRANSLATE_NOOP("velmora::SleepInhibit", "Converting video files");
// Limits each blocking Inhibit call, so two services that never answer hold up the constructor for
// about 2 x 2000 = 4000 ms.
constexpr int kCallTimeoutMs = 2000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");

// Asking the bus first matters because a method call to an absent name can make the bus try to
// start that service.
bool serviceRunning(const QDBusConnection& bus, const QString& service)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(service);
    return reply.isValid() && reply.value();
}

}  // namespace

SleepInhibitor::SleepInhibitor()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (serviceRunning(session, kScreenSaverService)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("Inhibit"));
        call << QString::fromLatin1(kVelmoraAppName) << QCoreApplication::translate("velmora::SleepInhibit", kReason);
        const QDBusReply<unsigned> reply = session.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.isValid())
            m_screenSaverCookie = reply.value();
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (serviceRunning(system, kLoginService)) {
        QDBusMessage call = QDBusMessage::createMethodCall(kLoginService, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // The login manager expects what, who, why and mode in this order; "block" forbids sleep
        // until release, where "delay" would only postpone it.
        call << QStringLiteral("idle:sleep") << QString::fromLatin1(kVelmoraAppName)
             << QCoreApplication::translate("velmora::SleepInhibit", kReason) << QStringLiteral("block");
        const QDBusReply<QDBusUnixFileDescriptor> reply = system.call(call, QDBus::Block, kCallTimeoutMs);
        // The copy in the member keeps the descriptor open after the reply goes out of scope.
        if (reply.isValid())
            m_sleepLock = reply.value();
    }
}

SleepInhibitor::~SleepInhibitor()
{
    if (m_screenSaverCookie != 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"));
        call << m_screenSaverCookie;
        // NoBlock sends the release without waiting for an answer, so destruction is not held up.
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }
    // Closing the descriptor (QDBusUnixFileDescriptor's destructor) ends the sleep lock.
}

}  // namespace velmora
