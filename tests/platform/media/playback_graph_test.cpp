// The playback graph, offscreen and without a sound device: real files, a real decode thread,
// a real child widget, the wall clock.
#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include "platform/media/playback_graph.h"
#include "platform/media/video_window.h"
#include "tests/platform/media/reference_decode.h"
#include "tests/support/clips/test_clip.h"

using namespace velmora;
using velmora::test::ClipKind;

namespace {

constexpr ReferenceTime kSecond = kUnitsPerSecond;

// A 10 s AVI clip, 160 x 120 at 25 fps with MP3 sound, made once.
const QString& tenSecondClip()
{
    // The lambda runs on the first call only, so the tests share one encoded file. A failed
    // makeClip is reported in whichever test asks first; later callers get the same path without a
    // new report.
    static const QString path = [] {
        const QString p = test::clipPath(QStringLiteral("ten_seconds.avi"));
        test::ClipSpec clipSpec = test::presetClip(ClipKind::Avi);
        clipSpec.durationSec = 10.0;
        clipSpec.sampleRate = 22050;
        clipSpec.channels = 1;
        EXPECT_EQ(test::makeClip(clipSpec, p.toStdString()), 0);
        return p;
    }();
    return path;
}

// qWait keeps the event loop turning while it waits, so queued signals, timers and paints still
// arrive; a plain sleep would hold them back.
void pump(int ms) { QTest::qWait(ms); }

ReferenceTime positionOf(PlaybackGraph& graph)
{
    ReferenceTime pos = -1;
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
    // void. If the call fails without writing, the caller gets -1.
    EXPECT_EQ(graph.GetCurrentPosition(&pos), kHrOk);
    return pos;
}

long stateOf(PlaybackGraph& graph)
{
    long state = -1;
    EXPECT_EQ(graph.GetState(2000, &state), kHrOk);
    return state;
}

// Counts the events the graph announces, the way its owner reads them.
struct EventCounter {
    int complete = 0;
    int other = 0;
    // The connected lambda captures this, so the counter must stay at its address for as long as
    // the graph can emit graphNotify.
    explicit EventCounter(PlaybackGraph& graph)
    {
        graph.SetNotifyWindow(&graph);
        QObject::connect(&graph, &PlaybackGraph::graphNotify, &graph, [this, &graph] {
            long code = 0;
            std::intptr_t p1 = 0, p2 = 0;
            // One notification may stand for several events, so the queue is read until GetEvent
            // returns something other than kHrOk. Each event's parameters go back to the graph
            // with the code they came with.
            while (graph.GetEvent(&code, &p1, &p2, 0) == kHrOk) {
                (code == kEventComplete ? complete : other)++;
                graph.FreeEventParams(code, p1, p2);
            }
        });
    }
};

class PlaybackGraphTest : public ::testing::Test {
protected:
    // A static setting, made before the first test of a suite. GraphWindowTest inherits this
    // function, so its tests run without sound output as well.
    static void SetUpTestSuite() { PlaybackGraph::setSoundOutputAllowed(false); }
};

TEST_F(PlaybackGraphTest, KnowsTheFileItPlays)
{
    PlaybackGraph graph;
    ASSERT_EQ(graph.RenderFile(tenSecondClip()), kHrOk);
    ReferenceTime duration = 0;
    ASSERT_EQ(graph.GetDuration(&duration), kHrOk);
    // The cast comes before the division to keep the fraction of a second: 9.95 s passes, 9.8 s
    // does not.
    EXPECT_NEAR(static_cast<double>(duration) / kSecond, 10.0, 0.1);
    EXPECT_EQ(graph.CheckCapabilities(kCanSeekAbsolute), kHrOk);
    EXPECT_EQ(positionOf(graph), 0);
    EXPECT_EQ(stateOf(graph), kStateStopped);
    long w = 0, h = 0;
    ASSERT_EQ(graph.GetVideoSize(&w, &h), kHrOk);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_FALSE(graph.playsSound());
    EXPECT_EQ(graph.RenderFile(tenSecondClip()), kHrUnexpected);  // one file per graph
}

TEST_F(PlaybackGraphTest, RunMovesWithRealTimePauseHoldsStopKeepsThePosition)
{
    PlaybackGraph graph;
    ASSERT_EQ(graph.RenderFile(tenSecondClip()), kHrOk);
    ASSERT_EQ(graph.Run(), kHrOk);
    EXPECT_EQ(stateOf(graph), kStateRunning);
    // Waits until the position has left zero, so that the time playback needs to start does not
    // count in the comparison below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positionOf(graph) > 0; }, 3000));

    QElapsedTimer wall;
    wall.start();
    const ReferenceTime first = positionOf(graph);
    pump(400);
    const ReferenceTime second = positionOf(graph);
    const double played = static_cast<double>(second - first) / kSecond;
    // The time really spent is compared, not the 400 ms asked for, because qWait may run longer.
    // If 0.43 s went by, the position must have moved by 0.35 to 0.51 s.
    const double elapsed = wall.elapsed() / 1000.0;
    EXPECT_NEAR(played, elapsed, 0.08);

    ASSERT_EQ(graph.Pause(), kHrOk);
    EXPECT_EQ(stateOf(graph), kStatePaused);
    // Read after the state is confirmed as paused; from here the position must stay exactly equal,
    // with no tolerance.
    const ReferenceTime held = positionOf(graph);
    pump(250);
    EXPECT_EQ(positionOf(graph), held);

    ASSERT_EQ(graph.Run(), kHrOk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return positionOf(graph) > held + kSecond / 10; }, 3000));

    ASSERT_EQ(graph.Stop(), kHrOk);
    EXPECT_EQ(stateOf(graph), kStateStopped);
    const ReferenceTime stopped = positionOf(graph);
    pump(100);
    EXPECT_EQ(positionOf(graph), stopped);
}

TEST_F(PlaybackGraphTest, RunReachesTheEndAndPostsPlaybackCompleteOnce)
{
    PlaybackGraph graph;
    // Connected before RenderFile, so the zero expected in events.other covers loading and seeking
    // as well as playing.
    EventCounter events(graph);
    ASSERT_EQ(graph.RenderFile(tenSecondClip()), kHrOk);
    ReferenceTime duration = 0;
    ASSERT_EQ(graph.GetDuration(&duration), kHrOk);
    // The last second and a half is enough to see the end.
    ReferenceTime start = duration - 3 * kSecond / 2;
    // For a clip of 10.0 s playback starts at 8.5 s, which puts the end about 1.5 s after Run and
    // well inside the 5000 ms wait.
    ASSERT_EQ(graph.SetPositions(&start, kAbsolutePositioning), kHrOk);
    ASSERT_EQ(graph.Run(), kHrOk);
    EXPECT_LT(positionOf(graph), duration);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.complete > 0; }, 5000));
    // At the end the position is the full duration and not the start of the last picture, which is
    // 9.96 s for 250 pictures at 25 fps. The further 300 ms give a second completion event time to
    // show up.
    EXPECT_EQ(positionOf(graph), duration);
    pump(300);
    EXPECT_EQ(events.complete, 1);
    EXPECT_EQ(events.other, 0);
    EXPECT_EQ(positionOf(graph), duration);

    // Back to the start, stopped: the position is 0 and nothing more is announced.
    ASSERT_EQ(graph.Stop(), kHrOk);
    ReferenceTime zero = 0;
    ASSERT_EQ(graph.SetPositions(&zero, kAbsolutePositioning), kHrOk);
    graph.StopWhenReady();
    EXPECT_EQ(stateOf(graph), kStateStopped);
    EXPECT_EQ(positionOf(graph), 0);
    pump(100);
    EXPECT_EQ(events.complete, 1);
}

// Sets up a graph whose video window sits inside a shown owner, plus the reference pictures to
// compare it with. The box of 120 x 90 has the clip's 4:3 shape, so no black bands are expected,
// and at (10, 5) it fits inside the 200 x 150 owner.
class GraphWindowTest : public PlaybackGraphTest {
protected:
    void SetUp() override
    {
        owner.resize(200, 150);
        owner.show();
        ASSERT_EQ(graph.RenderFile(tenSecondClip()), kHrOk);
        reference = test::decodeAllPictures(tenSecondClip(), kWidth, kHeight);
        // 10 s at 25 fps make about 250 pictures; far fewer would mean the reference itself broke
        // off. A fatal failure here keeps the test body from running, so pictureAt cannot return
        // null in the tests.
        ASSERT_GT(reference.size(), 200u);
        ASSERT_EQ(graph.put_MessageDrain(&owner), kHrOk);
        // The window stays hidden until it has its owner and its rectangle, so it is not seen
        // anywhere else first.
        ASSERT_EQ(graph.put_Visible(false), kHrOk);
        ASSERT_EQ(graph.put_Owner(&owner), kHrOk);
        ASSERT_EQ(graph.SetWindowPosition(10, 5, kWidth, kHeight), kHrOk);
        ASSERT_EQ(graph.put_Visible(true), kHrOk);
        ASSERT_EQ(graph.SetWindowForeground(-1), kHrOk);
    }

    // The window's pixels against the reference picture on screen at t: closest to it, and
    // unlike the pictures next to it.
    void expectWindowShows(double seconds)
    {
        const auto t = static_cast<ReferenceTime>(seconds * kSecond);
        QWidget* window = graph.videoWindow();
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(window, nullptr);
        const QImage shown = window->grab().toImage();
        // grab returns device pixels, so this size holds at a device pixel ratio of 1.
        ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
        const test::ReferencePicture* expected = test::pictureAt(reference, t);
        const double own = test::meanDifference(shown, expected->image);
        EXPECT_LT(own, 2.0) << "at " << seconds << " s";
        // A low difference alone could also fit a neighbour in a slow scene, so up to two pictures
        // on either side (0.08 s) must be clearly worse: with an own difference of 0.5, each must
        // exceed 1.5. The address comparison works because expected points into reference.
        for (const auto& other : reference)
            if (&other != expected && std::abs(other.time - expected->time) <= 2 * kSecond / 25) {
                EXPECT_GT(test::meanDifference(shown, other.image), own + 1.0) << "at " << seconds << " s";
            }
    }

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 90;
    // Members are destroyed in reverse order, so the graph goes before the owner. The other way
    // round, Qt would delete the video window as a child of the owner while the graph still
    // exists.
    QWidget owner;
    PlaybackGraph graph;
    std::vector<test::ReferencePicture> reference;
};

TEST_F(GraphWindowTest, IsAChildOfItsOwnerPlacedWhereAsked)
{
    QWidget* window = graph.videoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(window->geometry(), QRect(10, 5, kWidth, kHeight));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(GraphWindowTest, SeekThenStopWhenReadyPaintsThePictureAtThatTime)
{
    ReferenceTime at = 5 * kSecond;
    ASSERT_EQ(graph.SetPositions(&at, kAbsolutePositioning), kHrOk);
    graph.StopWhenReady();
    EXPECT_EQ(stateOf(graph), kStateStopped);
    // The position must be the time asked for, to the unit. The test itself waits for nothing
    // between StopWhenReady and the grab, so the picture has to be there once these calls return.
    EXPECT_EQ(positionOf(graph), at);
    expectWindowShows(5.0);

    // A paused graph shows the picture at every new position, between the pictures too.
    ASSERT_EQ(graph.Pause(), kHrOk);
    // The list seeks backwards, forwards and backwards again. With pictures every 0.04 s from
    // zero, 3.33 must show the one from 3.32, 7.0 falls exactly on a picture, and 0.5 must show
    // the one from 0.48.
    for (double seconds : {3.33, 7.0, 0.5}) {
        at = static_cast<ReferenceTime>(seconds * kSecond);
        ASSERT_EQ(graph.SetPositions(&at, kAbsolutePositioning), kHrOk);
        EXPECT_EQ(stateOf(graph), kStatePaused);
        expectWindowShows(seconds);
    }
}

TEST_F(GraphWindowTest, PaintsThePicturesWhilePlaying)
{
    // Waits on what happens, not on how fast this machine is: played until a quarter second is
    // past, then paused until the window has painted the picture of the paused position.
    auto* video = qobject_cast<VideoWindow*>(graph.videoWindow());
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(graph.Run(), kHrOk);
    // Both conditions count: the position shows that time moves, the picture count that pictures
    // reach the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positionOf(graph) > kSecond / 4 && video->pictureCount() > 2; }, 20000));
    ASSERT_EQ(graph.Pause(), kHrOk);
    // Read after Pause, because a running graph would move on between this reading and the grab.
    const ReferenceTime at = positionOf(graph);
    EXPECT_EQ(stateOf(graph), kStatePaused);
    const test::ReferencePicture* expected = test::pictureAt(reference, at);
    ASSERT_NE(expected, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::meanDifference(video->grab().toImage(), expected->image) < 2.0; }, 20000));
    expectWindowShows(static_cast<double>(at) / kSecond);
}

TEST_F(PlaybackGraphTest, RenderFileTellsWhatCannotBePlayed)
{
    const QString clip = tenSecondClip();
    const QString noVideo = test::clipPath(QStringLiteral("bad_video.avi"));
    const QString noAudio = test::clipPath(QStringLiteral("bad_audio.avi"));
    ASSERT_TRUE(test::writeUndecodableCopy(clip, noVideo, true));
    ASSERT_TRUE(test::writeUndecodableCopy(clip, noAudio, false));
    const QString junk = test::clipPath(QStringLiteral("junk.wmv"));
    ASSERT_TRUE(test::writeRandomFile(junk.toStdString(), 50000, 7));
    const QString empty = test::clipPath(QStringLiteral("empty.mpg"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);

    struct Case {
        QString path;
        HResult expected;
    } cases[] = {
        {noVideo, kHrVideoNotRendered},
        {noAudio, kHrAudioNotRendered},
        {test::clipPath(QStringLiteral("missing.avi")), kHrFileNotFound},
        {QDir::tempPath(), kHrAccessDenied},
    };
    // The first two cases lose one stream and keep the other, the third has no file, and the last
    // path is a folder.
    for (const Case& c : cases) {
        PlaybackGraph graph;
        EXPECT_EQ(graph.RenderFile(c.path), c.expected) << c.path.toStdString();
    }
    // Only failure as such is required here, not a certain code. After it the graph has nothing to
    // run, which Run must report instead of starting.
    for (const QString& path : {junk, empty}) {
        PlaybackGraph graph;
        EXPECT_TRUE(Failed(graph.RenderFile(path))) << path.toStdString();
        EXPECT_EQ(graph.Run(), kHrNotConnected);
    }

    // Without a decodable video stream there is no video window; the sound still plays.
    PlaybackGraph silentPicture;
    ASSERT_EQ(silentPicture.RenderFile(noVideo), kHrVideoNotRendered);
    QWidget owner;
    EXPECT_EQ(silentPicture.put_MessageDrain(&owner), kHrNoInterface);
    EXPECT_EQ(silentPicture.put_Owner(&owner), kHrNoInterface);
    EXPECT_EQ(silentPicture.videoWindow(), nullptr);
}

TEST_F(PlaybackGraphTest, AudioOnlyFilePlaysToItsEndWithoutAWindow)
{
    test::ClipSpec clipSpec = test::presetClip(ClipKind::Avi);
    // With no video codec named, the clip is to carry sound only. RenderFile then returns plain
    // kHrOk, unlike the copy with a broken video stream, where a stream is present but cannot be
    // rendered.
    clipSpec.videoCodec.clear();
    clipSpec.durationSec = 0.6;
    const QString path = test::clipPath(QStringLiteral("sound_only.avi"));
    ASSERT_EQ(test::makeClip(clipSpec, path.toStdString()), 0);
    PlaybackGraph graph;
    EventCounter events(graph);
    ASSERT_EQ(graph.RenderFile(path), kHrOk);
    QWidget owner;
    EXPECT_EQ(graph.put_MessageDrain(&owner), kHrNoInterface);
    ASSERT_EQ(graph.Run(), kHrOk);
    // Sound output is off, so the end has to be reached without a device that consumes the
    // samples.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.complete == 1; }, 3000));
    ReferenceTime duration = 0;
    graph.GetDuration(&duration);
    EXPECT_EQ(positionOf(graph), duration);
}

}  // namespace
