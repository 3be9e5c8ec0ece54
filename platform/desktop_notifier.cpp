/*
 * Sends launcher progress as one-way D-Bus signals and the end-of-run notification as a blocking
 * method call. The id and folder of the last notification shown are kept, so that a later
 * ActionInvoked signal can be matched to them and the folder handed to the opener. Progress is
 * filtered through the last percent sent, which clearing the bar resets.
 */
#include "platform/desktop_notifier.h"

#include "base/version.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "platform/shell_open.h"

namespace velmora {

namespace {

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kLauncherPath = QStringLiteral("/com/velmora/Velmora3GP/LauncherEntry");
const QString kLauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// A desktop that does not answer within this time gets no notification.
constexpr int kCallTimeoutMs = 2000;
constexpr int kExpireDefault = -1;  // the server's own display time

void openWithShell(const QString& folder) { OpenLink(QUrl::fromLocalFile(folder).toString()); }

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), opener_(&openWithShell)
{}

DesktopNotifier::~DesktopNotifier()
{
    if (listening_)
        bus_.disconnect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(onActionInvoked(uint, QString)));
}

void DesktopNotifier::setLauncherProgress(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Rounding down makes 0.452 and 0.458 both 45, so the second sends nothing.
    const int percent = static_cast<int>(std::floor(fraction * 100.0));
    if (percent == shownPercent_)
        return;  // the bar would not move
    shownPercent_ = percent;
    sendLauncherUpdate(fraction, true);
}

void DesktopNotifier::clearLauncherProgress()
{
    // No real percent equals -1, so the next progress report is sent even if it is 0.
    shownPercent_ = -1;
    sendLauncherUpdate(0.0, false);
}

void DesktopNotifier::sendLauncherUpdate(double fraction, bool visible)
{
    if (!bus_.isConnected())
        return;
    // A signal, not a call: docks that show launcher bars listen for it; nobody answers.
    QDBusMessage update = QDBusMessage::createSignal(kLauncherPath, kLauncherInterface, QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), visible);
    update << QStringLiteral("application://%1.desktop").arg(QLatin1String(kVelmoraAppId)) << properties;
    bus_.send(update);
}

uint DesktopNotifier::notifyRunEnded(const QString& summary, const QString& body, const QString& folder)
{
    if (!bus_.isConnected() || !bus_.interface())
        return 0;
    // Only a service already running counts; one that the bus could start on demand is treated as
    // absent.
    const QDBusReply<bool> running = bus_.interface()->isServiceRegistered(kNotifyService);
    if (!running.isValid() || !running.value())
        return 0;
    // Subscribed once, before the first notification goes out, so that an early click is not
    // missed. A failed connect leaves the flag false and is tried again next time.
    if (!listening_) {
        listening_ = bus_.connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(onActionInvoked(uint, QString)));
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("Notify"));
    const QString openFolder = tr("Open Folder");
    // "default" is what a click on the notification itself invokes.
    const QStringList actions = {
        QStringLiteral("default"), openFolder, QString::fromLatin1(kOpenFolderAction), openFolder};
    QVariantMap hints;
    // The desktop entry's name, which is also the name of the installed icon.
    const QString entry = QString::fromLatin1(kVelmoraAppId);
    hints.insert(QStringLiteral("desktop-entry"), entry);
    // The order and types follow the Notify signature; the uint 0 asks for a new notification
    // instead of replacing an earlier one.
    call << QString::fromLatin1(kVelmoraAppName) << uint(0) << entry << summary << body << actions << hints
         << kExpireDefault;
    // Blocks the calling thread until the reply or the timeout. On failure the previous id and
    // folder stay, so that notification's action still works.
    const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid())
        return 0;
    lastId_ = reply.value();
    lastFolder_ = folder;
    return lastId_;
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    // The service's signal can also concern other programs' notifications, so the id must match.
    // Only the latest notification is remembered; clicks on older ones do nothing.
    if (id == 0 || id != lastId_ || lastFolder_.isEmpty())
        return;
    if (actionKey == QLatin1String(kOpenFolderAction) || actionKey == QLatin1String("default"))
        opener_(lastFolder_);
}

}  // namespace velmora
