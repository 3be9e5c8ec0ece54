// The hand-over between two starts, over a real local socket. The sending side blocks while it
// waits for the answer, so it runs on a thread of its own, as it would in a second process.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <future>
#include <gtest/gtest.h>

#include "platform/single_instance.h"

namespace velmora {
namespace {

struct SingleInstanceFixture : ::testing::Test {
    QTemporaryDir runtime;
    QString socketPath() const { return runtime.filePath("velmora3gp.socket"); }

    // Hands the files over from another thread while this one serves the listener.
    bool handOffFromAnotherThread(const QStringList& files)
    {
        const QString path = socketPath();
        std::future<bool> sent = std::async(std::launch::async, [path, files] {
            SingleInstance later(path);
            return later.handOff(files, 3000);
        });
        QElapsedTimer clock;
        clock.start();
        while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return sent.get();
    }

    // The files arrive once the sender has confirmed, a moment after its hand-over returns.
    static int arrivals(QSignalSpy& received)
    {
        if (received.isEmpty())
            received.wait(3000);
        return static_cast<int>(received.count());
    }
};

TEST_F(SingleInstanceFixture, FilesReachTheRunningInstanceUnchanged)
{
    SingleInstance first(socketPath());
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    const QStringList files = {
        "/videos/holiday.avi", "/videos/with space/ünïcode.mpg", "/videos/line\nbreak.mov", "/videos/semi;colon.wmv"};
    EXPECT_TRUE(handOffFromAnotherThread(files));
    ASSERT_EQ(arrivals(received), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), files);
}

TEST_F(SingleInstanceFixture, AStartWithoutFilesStillReachesTheWindow)
{
    SingleInstance first(socketPath());
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    EXPECT_TRUE(handOffFromAnotherThread({}));
    ASSERT_EQ(arrivals(received), 1);
    EXPECT_TRUE(received.at(0).at(0).toStringList().isEmpty());
}

TEST_F(SingleInstanceFixture, FilesOfASenderThatGaveUpAreNotTaken)
{
    SingleInstance first(socketPath());
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    QLocalServer* server = first.findChild<QLocalServer*>();
    ASSERT_NE(server, nullptr);
    QSignalSpy connections(server, &QLocalServer::newConnection);
    // The listener is busy (or stopped) past the sender's patience: nothing is served here.
    const QString path = socketPath();
    std::future<bool> sent = std::async(std::launch::async, [path] {
        SingleInstance later(path);
        return later.handOff({"/videos/late.avi"}, 300);
    });
    EXPECT_FALSE(sent.get());
    // Running again, the listener reads the message, but the sender has gone its own way: the
    // connection is taken and closed with nothing received.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !connections.isEmpty() && first.findChildren<QLocalSocket*>().isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SingleInstanceFixture, NothingRunningMeansNoHandOff)
{
    SingleInstance alone(socketPath());
    EXPECT_FALSE(alone.handOff({"/videos/a.avi"}, 1000));
}

TEST_F(SingleInstanceFixture, ASecondListenerIsRefusedWhileTheFirstRuns)
{
    SingleInstance first(socketPath());
    ASSERT_TRUE(first.listen());
    SingleInstance second(socketPath());
    EXPECT_FALSE(second.listen());
    // The first one still answers.
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    EXPECT_TRUE(handOffFromAnotherThread({"/videos/a.avi"}));
    EXPECT_EQ(arrivals(received), 1);
}

TEST_F(SingleInstanceFixture, ASocketLeftByAnEndedProgramIsReplaced)
{
    // Nobody answers on the file a crashed program left behind.
    QFile leftOver(socketPath());
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    SingleInstance next(socketPath());
    ASSERT_TRUE(next.listen());
    QSignalSpy received(&next, &SingleInstance::filesReceived);
    EXPECT_TRUE(handOffFromAnotherThread({"/videos/b.avi"}));
    EXPECT_EQ(arrivals(received), 1);
}

TEST_F(SingleInstanceFixture, TheSocketIsRemovedWhenTheInstanceEnds)
{
    {
        SingleInstance first(socketPath());
        ASSERT_TRUE(first.listen());
        EXPECT_TRUE(QFile::exists(socketPath()));
    }
    EXPECT_FALSE(QFile::exists(socketPath()));
}

TEST(SingleInstanceSocket, LivesInTheUsersRuntimeFolder)
{
    QTemporaryDir runtime;  // mode 0700, as a session's runtime folder is
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString path = SingleInstance::defaultSocketPath();
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(QFileInfo(path).fileName(), "velmora3gp.socket");
    EXPECT_EQ(QDir(QFileInfo(path).path()).canonicalPath(), QDir(runtime.path()).canonicalPath());
}

TEST(AbsoluteFileArguments, NamesAreResolvedAgainstTheStartsFolder)
{
    const struct {
        QString argument;
        QString expected;
    } cases[] = {
        {"clip.avi", "/home/user/videos/clip.avi"},
        {"../clip.avi", "/home/user/clip.avi"},
        {"./sub/./clip.avi", "/home/user/videos/sub/clip.avi"},
        {"/elsewhere/clip.avi", "/elsewhere/clip.avi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(absoluteFileArguments({c.argument}, "/home/user/videos"), QStringList{c.expected})
            << c.argument.toStdString();
    }
    EXPECT_TRUE(absoluteFileArguments({""}, "/home/user").isEmpty());
}

}  // namespace
}  // namespace velmora
