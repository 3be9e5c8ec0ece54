// Graphs come and go with every preview and every editor: each must take its thread and its
// memory with it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

#include "platform/media/playback_graph.h"
#include "tests/platform/media/reference_decode.h"
#include "tests/support/clips/test_clip.h"

using namespace velmora;

namespace {

int threadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// One preview's life: open, show in a window, play a little, seek, close.
void playOnce(const QString& path, QWidget* owner)
{
    PlaybackGraph graph;
    ASSERT_EQ(graph.RenderFile(path), kHrOk);
    graph.put_Owner(owner);
    graph.SetWindowPosition(0, 0, 96, 72);
    graph.put_Visible(true);
    graph.Run();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ReferenceTime at = 5000000;
    graph.SetPositions(&at, kAbsolutePositioning);
    QCoreApplication::processEvents();
}

TEST(PlaybackGraphLifetime, HundredGraphsLeaveNoThreadAndNoGrowingMemory)
{
    if (!QDir(QStringLiteral("/proc/self/task")).exists())
        GTEST_SKIP() << "no /proc on this system";
    PlaybackGraph::setSoundOutputAllowed(false);
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
    clipSpec.width = 96;
    clipSpec.height = 72;
    const QString path = test::clipPath(QStringLiteral("lifetime.avi"));
    ASSERT_EQ(test::makeClip(clipSpec, path.toStdString()), 0);
    QWidget owner;
    owner.resize(96, 72);
    owner.show();

    // The first rounds settle the libraries' and Qt's one-time allocations.
    for (int i = 0; i < 20; ++i)
        playOnce(path, &owner);
    const int threadsBefore = threadCount();
    const long memoryBefore = residentKb();
    for (int i = 0; i < 100; ++i) {
        playOnce(path, &owner);
        ASSERT_EQ(threadCount(), threadsBefore) << "after graph " << i;
    }
    const long memoryAfter = residentKb();
    // A leak of one picture or one decoder per graph would add well over this.
    std::printf("resident %ld kB -> %ld kB\n", memoryBefore, memoryAfter);
    EXPECT_LT(memoryAfter - memoryBefore, 2 * 1024) << memoryBefore << " kB -> " << memoryAfter << " kB";
}

}  // namespace
