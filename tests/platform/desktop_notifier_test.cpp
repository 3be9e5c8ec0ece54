#include "platform/desktop_notifier.h"

#include <QDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "tests/support/session_bus.h"

namespace velmora {
namespace {

struct DesktopNotifierTest : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on a bus that did
        // not start.
        QString error;
        ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    }
    test::SessionBus bus;
};

TEST_F(DesktopNotifierTest, TheEndOfARunReachesTheNotificationServer)
{
    ASSERT_TRUE(bus.startNotificationServer());
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));
    QStringList opened;
    notifier.setFolderOpener([&opened](const QString& folder) { opened << folder; });

    const uint id = notifier.notifyRunEnded(QStringLiteral("5 files converted"),
        QStringLiteral("/home/me/Velmora3GPFolder/"), QStringLiteral("/home/me/Velmora3GPFolder/"));

    const auto calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(id, 101u);  // the server's answer
    EXPECT_EQ(calls[0].appName, QStringLiteral("Velmora 3GP Video Converter"));
    EXPECT_EQ(calls[0].replacesId, 0u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("5 files converted"));
    EXPECT_EQ(calls[0].body, QStringLiteral("/home/me/Velmora3GPFolder/"));
    EXPECT_EQ(calls[0].actions, (QStringList{"default", "Open Folder", "open-folder", "Open Folder"}));
    EXPECT_EQ(calls[0].hints.value("desktop-entry").toString(), QStringLiteral("org.example.velmora.Velmora3GP"));
    EXPECT_EQ(calls[0].timeout, -1);

    // The user clicks "Open Folder": the folder opens. A click on someone else's notification,
    // or an action the program did not offer, opens nothing.
    bus.invokeAction(id + 7, QStringLiteral("open-folder"));
    bus.invokeAction(id, QStringLiteral("something-else"));
    bus.invokeAction(id, QStringLiteral("open-folder"));
    // The bus keeps one sender's messages in order: the wrong clicks have been seen by now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QStringList{"/home/me/Velmora3GPFolder/"});
}

TEST_F(DesktopNotifierTest, TheLauncherEntryFollowsTheRun)
{
    ASSERT_TRUE(bus.startNotificationServer());
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));

    notifier.setLauncherProgress(0.25);
    notifier.setLauncherProgress(1.5);  // held inside 0 ... 1
    notifier.clearLauncherProgress();

    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.launcherUpdates().size() == 3; }, 5000));
    const auto updates = bus.launcherUpdates();
    // 1.5 arrives as 1.0, and clearing sends progress 0 with the bar hidden instead of sending
    // nothing.
    const struct {
        double progress;
        bool visible;
    } expected[] = {{0.25, true}, {1.0, true}, {0.0, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(updates[i].appUri, QStringLiteral("application://org.example.velmora.Velmora3GP.desktop"));
        EXPECT_DOUBLE_EQ(updates[i].properties.value("progress").toDouble(), expected[i].progress);
        EXPECT_EQ(updates[i].properties.value("progress-visible").toBool(), expected[i].visible);
    }
}

TEST_F(DesktopNotifierTest, TheLauncherBarIsSentOncePerPercent)
{
    // Over a long queue most of the run's reports leave the bar where it is: the bus gets a
    // signal only when the bar would move by a whole percent, and again once it was hidden.
    ASSERT_TRUE(bus.startNotificationServer());
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));
    for (int step = 0; step < 200; ++step)
        notifier.setLauncherProgress(0.25 + step * 0.0001);  // 25.00 % ... 26.99 %
    notifier.clearLauncherProgress();
    notifier.setLauncherProgress(0.2699);
    // A last hide as a marker: the bus keeps one sender's signals in order, so once it has
    // arrived, every signal sent before it has too.
    notifier.clearLauncherProgress();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto sofar = bus.launcherUpdates();
            return sofar.size() >= 5 && !sofar.back().properties.value("progress-visible").toBool();
        },
        5000));
    const auto updates = bus.launcherUpdates();
    ASSERT_EQ(updates.size(), 5);
    EXPECT_FALSE(updates[4].properties.value("progress-visible").toBool());
    EXPECT_DOUBLE_EQ(updates[0].properties.value("progress").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(updates[1].properties.value("progress").toDouble(), 0.26);
    EXPECT_FALSE(updates[2].properties.value("progress-visible").toBool());
    EXPECT_TRUE(updates[3].properties.value("progress-visible").toBool());
}

TEST_F(DesktopNotifierTest, WithoutANotificationServiceNothingIsShown)
{
    // A bus, but nobody owns org.freedesktop.Notifications.
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));
    // An id of 0 tells the caller that no notification exists.
    EXPECT_EQ(notifier.notifyRunEnded("1 file converted", "/tmp/", "/tmp/"), 0u);
}

TEST(DesktopNotifierWithoutBus, EverythingIsSkippedSilently)
{
    // No socket exists at this path, so the connection object is there but not connected.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + QDir::tempPath() + "/velmora-no-such-bus", QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    DesktopNotifier notifier(none);
    notifier.setLauncherProgress(0.5);
    notifier.clearLauncherProgress();
    EXPECT_EQ(notifier.notifyRunEnded("1 file converted", "/tmp/", "/tmp/"), 0u);
    // Qt keeps a connection under its name until it is dropped here.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace velmora
