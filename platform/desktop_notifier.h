#pragma once
// What the desktop is told about a batch run: the launcher's progress bar while it runs
// (com.canonical.Unity.LauncherEntry, where a dock or panel shows one) and a notification when
// it ends (org.freedesktop.Notifications), with an action that opens the output folder. Both go
// over the session bus; without one, or without a notification service on it, nothing happens
// and nothing is reported.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace velmora {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kOpenFolderAction = "open-folder";

    // Opens a folder in the desktop's file manager; the shell-open adapter unless replaced.
    using FolderOpener = std::function<void(const QString& folder)>;

    // The session bus unless another connection is given (tests bring a bus of their own).
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void setFolderOpener(FolderOpener opener) { opener_ = std::move(opener); }

    // The launcher entry's bar at `fraction` (0 ... 1) of the run; sent only when the bar moves
    // by a whole percent: over a long queue most of the run's reports would not move it.
    void setLauncherProgress(double fraction);
    // The bar hidden again.
    void clearLauncherProgress();

    // Shows a notification with an "Open Folder" action for `folder` (the notification's click
    // does the same). Returns the notification's id, 0 when none could be shown.
    uint notifyRunEnded(const QString& summary, const QString& body, const QString& folder);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);

private:
    void sendLauncherUpdate(double fraction, bool visible);

    QDBusConnection bus_;
    FolderOpener opener_;
    uint lastId_ = 0;
    QString lastFolder_;
    bool listening_ = false;
    int shownPercent_ = -1;  // the bar's last sent whole percent; -1 while hidden
};

}  // namespace velmora
