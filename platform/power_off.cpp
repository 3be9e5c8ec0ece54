/*
 * Asks the login manager over D-Bus to switch the machine off, through whichever object the
 * current pointer names.
 */
#include "platform/power_off.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace velmora {

namespace {
SystemPowerOff g_system;
// Only the bare address is kept, so a replacement must stay alive until another call to
// setPowerOff() takes it out.
PowerOff* g_current = &g_system;
}  // namespace

PowerOff& powerOff() { return *g_current; }

void setPowerOff(PowerOff* replacement) { g_current = replacement ? replacement : &g_system; }

int SystemPowerOff::requestShutdown(QString* why)
{
    // Shared exit of the failure paths: the 0 is the refusal result, and on success `why` stays
    // untouched.
    const auto refused = [why](const QString& reason) {
        if (why)
            *why = reason;
        return 0;
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return refused(QCoreApplication::translate("velmora::PowerOff", "there is no system bus to ask"));
    QDBusInterface login(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!login.isValid())
        return refused(QCoreApplication::translate("velmora::PowerOff", "no login manager answers on the system bus"));
    // Blocks the calling thread until an answer or a D-Bus timeout; a timeout too gives an invalid
    // reply, reported below.
    QDBusReply<void> reply = login.call(QStringLiteral("PowerOff"), true);
    if (!reply.isValid())
        return refused(reply.error().message());
    return 1;
}

}  // namespace velmora
