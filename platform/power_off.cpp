/*
 * Asks the login manager over the system bus to power the machine off, through a replaceable
 * object. The pointer to it is never null, because a null replacement selects the built-in one.
 */
#include "platform/power_off.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace velmora {

namespace {
SystemPowerOff g_system;
PowerOff* g_current = &g_system;
}  // namespace

PowerOff& powerOff() { return *g_current; }

// Only the address is kept, so a replacement must stay alive until another call puts it out of
// use.
void setPowerOff(PowerOff* replacement) { g_current = replacement ? replacement : &g_system; }

int SystemPowerOff::requestShutdown()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return 0;
    QDBusInterface login(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!login.isValid())
        return 0;
    // The caller traces a refusal; this layer only reports it.
    QDBusReply<void> reply = login.call(QStringLiteral("PowerOff"), true);
    return reply.isValid() ? 1 : 0;
}

}  // namespace velmora
