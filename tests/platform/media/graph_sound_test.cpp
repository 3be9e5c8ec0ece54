// The playback graph with sound, where the machine has an output device (skipped elsewhere):
// the sound is the clock, and the pictures and the end still come on time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/media/playback_graph.h"
#include "tests/platform/media/reference_decode.h"
#include "tests/support/clips/test_clip.h"

using namespace velmora;

namespace {

constexpr ReferenceTime kSecond = kUnitsPerSecond;

void pumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

ReferenceTime positionOf(PlaybackGraph& graph)
{
    ReferenceTime pos = -1;
    graph.GetCurrentPosition(&pos);
    return pos;
}

class GraphWithSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlaybackGraph::setSoundOutputAllowed(true);
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Mp4);
        clipSpec.durationSec = 4.0;
        path_ = test::clipPath(QStringLiteral("with_sound.mp4"));
        ASSERT_EQ(test::makeClip(clipSpec, path_.toStdString()), 0);
        ASSERT_EQ(graph_.RenderFile(path_), kHrOk);
        if (!graph_.playsSound())
            GTEST_SKIP() << "no sound output device on this machine";
    }
    void TearDown() override { PlaybackGraph::setSoundOutputAllowed(false); }

    QString path_;
    PlaybackGraph graph_;
};

TEST_F(GraphWithSound, PlaysInRealTimePausesAndReachesTheEndOnce)
{
    int completes = 0;
    graph_.SetNotifyWindow(&graph_);
    QObject::connect(&graph_, &PlaybackGraph::graphNotify, &graph_, [&] {
        long code = 0;
        std::intptr_t a = 0, b = 0;
        while (graph_.GetEvent(&code, &a, &b, 0) == kHrOk)
            completes += code == kEventComplete;
    });
    ASSERT_EQ(graph_.Run(), kHrOk);
    pumpFor(1000);  // some devices take a while to start
    QElapsedTimer wall;
    wall.start();
    const ReferenceTime first = positionOf(graph_);
    pumpFor(600);
    const double played = static_cast<double>(positionOf(graph_) - first) / kSecond;
    EXPECT_NEAR(played, wall.elapsed() / 1000.0, 0.1);

    ASSERT_EQ(graph_.Pause(), kHrOk);
    const ReferenceTime held = positionOf(graph_);
    pumpFor(200);
    EXPECT_EQ(positionOf(graph_), held);

    ReferenceTime nearEnd = 3 * kSecond;
    ASSERT_EQ(graph_.SetPositions(&nearEnd, kAbsolutePositioning), kHrOk);
    ASSERT_EQ(graph_.Run(), kHrOk);
    QElapsedTimer untilEnd;
    untilEnd.start();
    while (completes == 0 && untilEnd.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(completes, 1);
    // One second of sound left after the seek: the end comes after about that long (a device
    // that is slow to start may add its stall allowance).
    EXPECT_GE(untilEnd.elapsed(), 800);
    EXPECT_LE(untilEnd.elapsed(), 1600);
    ReferenceTime duration = 0;
    graph_.GetDuration(&duration);
    EXPECT_EQ(positionOf(graph_), duration);
    pumpFor(200);
    EXPECT_EQ(completes, 1);
    ASSERT_EQ(graph_.Stop(), kHrOk);
    long state = -1;
    EXPECT_EQ(graph_.GetState(100, &state), kHrOk);
    EXPECT_EQ(state, kStateStopped);
}

}  // namespace
