// The preview shows the subtitles the file will get: over the pictures inside a cue the text
// changes them, outside every cue the pictures are those of a preview without subtitles; a
// subtitle stream and a subtitle file beside the video both keep the cue times.
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/media/playback_graph.h"
#include "preview/subtitle_overlay.h"
#include "tests/support/clips/subtitled_clip.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

// From 1 s to 2 s of the clip.
const char* const kCue = "1\n00:00:01,000 --> 00:00:02,000\nHELLO PHONE\n\n";

// The picture a graph shows, stopped at `seconds`, in a window of 176 x 144.
class ShownPicture {
public:
    ShownPicture(const QString& file, const QString& subtitles)
    {
        PlaybackGraph::setSoundOutputAllowed(false);
        if (std::shared_ptr<SubtitleOverlay> overlay = SubtitleOverlay::Create(subtitles, file))
            graph_.setPictureOverlay([overlay](QImage& image, ReferenceTime time, ReferenceTime start) {
                overlay->Draw(image, time, start);
            });
        owner_.resize(176, 144);
        owner_.show();
        rendered_ = graph_.RenderFile(file) == kHrOk && graph_.put_Owner(&owner_) == kHrOk &&
            graph_.SetWindowPosition(0, 0, 176, 144) == kHrOk && graph_.put_Visible(true) == kHrOk;
    }

    QImage at(double seconds)
    {
        ReferenceTime position = static_cast<ReferenceTime>(seconds * kUnitsPerSecond);
        if (!rendered_ || graph_.SetPositions(&position, kAbsolutePositioning) != kHrOk)
            return QImage();
        graph_.StopWhenReady();
        // The picture at the position is on the screen once the graph has finished its change.
        long state = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return graph_.GetState(100, &state) == kHrOk; }, 10000));
        return graph_.videoWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    QWidget owner_;
    PlaybackGraph graph_;
    bool rendered_ = false;
};

// Pixels whose colour differs by more than a trace.
int DifferentPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qGray(p) - qGray(q)) > 24)
                ++count;
        }
    return count;
}

TEST(PreviewSubtitles, AreDrawnInsideTheCueOnlyFromAStreamAndFromAFileBeside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    test::ClipSpec clip;
    clip.container = "avi";
    clip.width = 320;
    clip.height = 240;
    clip.fpsNum = 10;
    clip.durationSec = 3;
    clip.audioCodec = "";
    const std::string avi = folder + "/preview_subs.avi", srt = folder + "/preview_subs.srt",
                      mkv = folder + "/preview_subs.mkv";
    ASSERT_EQ(test::makeClip(clip, avi), 0);
    ASSERT_TRUE(test::writeTextFile(srt, kCue));
    ASSERT_EQ(test::joinSubtitles(avi, {srt}, {"eng"}, mkv), 0);

    struct Case {
        std::string file, subtitles;
    } cases[] = {{avi, srt}, {mkv, "0:s:0"}};
    for (const Case& c : cases) {
        const QString file = QString::fromStdString(c.file);
        ShownPicture plain(file, QString());
        ShownPicture subtitled(file, QString::fromStdString(c.subtitles));
        for (double seconds : {0.5, 1.5, 2.5}) {
            const QImage without = plain.at(seconds), with = subtitled.at(seconds);
            ASSERT_FALSE(without.isNull());
            ASSERT_EQ(with.size(), without.size());
            const int changed = DifferentPixels(with, without);
            if (seconds == 1.5)
                EXPECT_GT(changed, 100) << c.file << " at " << seconds;
            else
                EXPECT_EQ(changed, 0) << c.file << " at " << seconds;
        }
    }
}

TEST(PreviewSubtitles, NoneOrUndrawableSubtitlesGiveNoOverlay)
{
    EXPECT_EQ(SubtitleOverlay::Create(QString(), QStringLiteral("/no/such.avi")), nullptr);
    EXPECT_EQ(SubtitleOverlay::Create(QStringLiteral("/no/such.srt"), QStringLiteral("/no/such.avi")), nullptr);
    EXPECT_EQ(SubtitleOverlay::Create(QStringLiteral("1:s:0"), QStringLiteral("/no/such.avi")), nullptr);
}

}  // namespace
}  // namespace velmora
