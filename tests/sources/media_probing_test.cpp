// The four probes the source list and the preview ask, on clips of every kind the add-files
// dialog offers and on files that cannot be played.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/media/media_result.h"
#include "sources/media_probing.h"
#include "tests/platform/media/reference_decode.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/picture_area.h"

using namespace velmora;
using testing::HasSubstr;
using testing::Not;
using velmora::test::ClipKind;

namespace {

class ProbingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        // Each test gets a data folder of its own, so files left there by an earlier test cannot
        // satisfy or spoil its checks. TearDown resets the setting while the directory still
        // exists, because the members are destroyed after it has run.
        setDataFolder(data_.path());
    }
    void TearDown() override { setDataFolder(QString()); }

    QString file(const QString& name) const { return folder_.path() + QLatin1Char('/') + name; }

    // One 1 s clip per kind, shared by the whole program.
    static QString clipOf(ClipKind kind)
    {
        // The map is static because the test framework builds a new fixture object for each test,
        // and encoding a clip anew each time would be wasteful. For the same reason the clips lie
        // outside folder_, which is deleted along with its fixture.
        static std::map<ClipKind, QString> made;
        auto it = made.find(kind);
        if (it != made.end())
            return it->second;
        const QString path =
            test::clipPath(QString::fromStdString("probe_" + test::clipKindName(kind) + test::clipExtension(kind)));
        std::string error;
        // EXPECT is needed here, since a failing ASSERT returns without a value and this function
        // returns a QString. The path is cached even when encoding failed, so later callers get it
        // back without a second attempt.
        EXPECT_EQ(test::makeClip(test::presetClip(kind), path.toStdString(), &error), 0) << error;
        made[kind] = path;
        return path;
    }

    // Checks grabImage.bmp: 24-bit, 89 x 68, the picture on screen at `seconds`.
    static void expectThumbnailOf(const QString& clip, double seconds)
    {
        QFile bmp(GrabImagePath());
        ASSERT_TRUE(bmp.open(QIODevice::ReadOnly)) << GrabImagePath().toStdString();
        // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP. Byte 28 is
        // the low byte of the bits-per-pixel field, so it reads 24 for a 24-bit picture.
        const QByteArray header = bmp.read(54);
        ASSERT_EQ(header.left(2), QByteArray("BM"));
        EXPECT_EQ(static_cast<int>(header[28]), 24);
        const QImage thumbnail(GrabImagePath());
        ASSERT_EQ(thumbnail.size(), QSize(kThumbnailWidth, kThumbnailHeight));
        const auto reference = test::decodeAllPictures(clip, kThumbnailWidth, kThumbnailHeight);
        // Picture times count in units of 100 ns, hence the factor 1e7: 0.1 s becomes 1000000.
        const test::ReferencePicture* expected = test::pictureAt(reference, static_cast<std::int64_t>(seconds * 1e7));
        ASSERT_NE(expected, nullptr);
        const double own = test::meanDifference(thumbnail, expected->image);
        EXPECT_LT(own, 2.0);
        // A small difference alone could also fit a neighbouring picture, so each one within
        // 800000 units (80 ms) has to match worse than the expected one. The test for the picture
        // itself compares addresses, which works because the loop runs by reference over the
        // container that pictureAt points into.
        for (const auto& other : reference)
            if (&other != expected && std::abs(other.time - expected->time) <= 800000) {
                EXPECT_GT(test::meanDifference(thumbnail, other.image), own) << "at " << seconds;
            }
    }

    QTemporaryDir data_;
    QTemporaryDir folder_;
    test::AnsweringPrompts prompts_;
};

// Joins the fixture's helpers with a clip kind as parameter, so a TEST_P body can call both clipOf
// and GetParam.
class ProbingOnKind : public ProbingTest, public ::testing::WithParamInterface<ClipKind> {};

TEST_P(ProbingOnKind, PlayableWithFiguresThatAgreeWithTheEngineProbe)
{
    const QString clip = clipOf(GetParam());
    EXPECT_TRUE(isPlayBackAble(clip));
    EXPECT_EQ(prompts_.decoderDialogs, 0);

    // The outputs start at -1, a value that none of the checks below accepts, so an output the
    // call leaves unwritten makes the test fail.
    double frameRate = -1, duration = -1;
    int hasVideo = -1, hasAudio = -1, width = -1, height = -1, bitRate = -1;
    EXPECT_TRUE(Succeeded(GetFileInfo(clip, &frameRate, &duration, &hasVideo, &hasAudio, &width, &height, &bitRate)));

    MediaFileInfo probe{};
    ConversionJob job;
    ASSERT_TRUE(job.ProbeFile(clip.toLocal8Bit().constData(), &probe));
    EXPECT_EQ(hasVideo, 1);
    EXPECT_EQ(hasAudio, 1);
    EXPECT_EQ(width, probe.width);
    EXPECT_EQ(height, probe.height);
    EXPECT_NEAR(frameRate, probe.frame_rate, 0.01);
    // Flash files state no length: both sides measure it from the streams.
    EXPECT_NEAR(duration, probe.duration, 0.1);
    EXPECT_NEAR(duration, 1.0, 0.12);
    const std::int64_t size = GetFileSize(clip);
    // The engine's probe gives the size in whole kilobytes, so the byte count is divided with the
    // remainder dropped: 12345 bytes compare as 12.
    EXPECT_EQ(size / 1024, static_cast<std::int64_t>(probe.size));
    // The bit rate covers the whole file, sound and container included: 100000 bytes over 1 s
    // would be 800000 bit/s. The tolerance of 8 bit/s leaves room for rounding to an int.
    EXPECT_NEAR(bitRate, static_cast<double>(size) / duration * 8, 8.0);

    ASSERT_EQ(GrabImage(clip), 1);
    // The two Windows Media kinds are grabbed at their first picture, the others a tenth of the
    // way in, which is about 0.1 s for these clips.
    const bool asf = GetParam() == ClipKind::Wmv || GetParam() == ClipKind::Asf;
    expectThumbnailOf(clip, asf ? 0.0 : 0.1 * duration);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ProbingOnKind, ::testing::ValuesIn(test::allClipKinds()),
    [](const auto& testInfo) { return test::clipKindName(testInfo.param); });

TEST_F(ProbingTest, APathNamingWmvInAnyCaseIsGrabbedAtItsStart)
{
    test::ClipSpec clipSpec = test::presetClip(ClipKind::Avi);
    // With 3 s the tenth lies at 0.3 s, well beyond the 80 ms window of expectThumbnailOf, so a
    // grab from the wrong one of the two places shows up as a different picture.
    clipSpec.durationSec = 3.0;
    // Both files have the same content and extension, and differ just in the folder name. The
    // different grab times therefore come from the text of the path, not from the format found
    // inside.
    for (const QString& name : {QStringLiteral("From WmV Collection/clip.avi"), QStringLiteral("plain/clip.avi")}) {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(test::makeClip(clipSpec, path.toStdString()), 0);
        // Both passes write to the same grabImage.bmp, so the check has to follow each grab before
        // the next one replaces the picture.
        ASSERT_EQ(GrabImage(path), 1);
        expectThumbnailOf(path, name.startsWith(QLatin1String("plain")) ? 0.3 : 0.0);
    }
}

TEST_F(ProbingTest, AWidescreenDvdThumbnailShowsItsShapeAsShown)
{
    const test::ClipSpec clipSpec = test::widescreenDvdClip(1.0);
    const QString path = file(QStringLiteral("wide.mpg"));
    std::string error;
    ASSERT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
    ASSERT_EQ(GrabImage(path), 1);
    const QImage thumbnail(GrabImagePath());
    ASSERT_EQ(thumbnail.size(), QSize(kThumbnailWidth, kThumbnailHeight));
    const QRect area = test::PictureArea(thumbnail);
    // A picture filling the width of 89 should be about 50 rows high. The 2 % tolerance admits 50
    // or 51 rows (1.780 and 1.745 against 1.778) and rejects 49 or 52.
    EXPECT_NEAR(static_cast<double>(area.width()) / area.height(), 16.0 / 9.0, 16.0 / 9.0 * 0.02)
        << area.width() << " x " << area.height();
}

TEST_F(ProbingTest, FilesThatCannotBePlayedAreRefusedWithTheirNameAndWhy)
{
    const QString clip = clipOf(ClipKind::Avi);
    const QString badVideo = file(QStringLiteral("bad_video.avi"));
    const QString badAudio = file(QStringLiteral("bad_audio.avi"));
    // The last argument chooses the damaged stream: true for the video, false for the sound.
    ASSERT_TRUE(test::writeUndecodableCopy(clip, badVideo, true));
    ASSERT_TRUE(test::writeUndecodableCopy(clip, badAudio, false));
    const QString junk = file(QStringLiteral("junk.avi"));
    ASSERT_TRUE(test::writeRandomFile(junk.toStdString(), 30000, 3));
    const QString text = file(QStringLiteral("notes.mpg"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            f.write("These are my holiday notes, not a film.\n");
    }
    const QString empty = file(QStringLiteral("empty.avi"));
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);

    // Only a media file that lacks a decoder gets the "Information" dialog, naming the file and
    // the codec; every other file gets a message with its name and what is wrong with it.
    struct Case {
        QString path;
        const char* logLine;  // nullptr: neither render line
        bool decoderDialog;
        const char* says;
    } cases[] = {
        {badVideo, "Video Render false in isPlayBackAble", true, "(no decoder for video: unknown codec 'QQQQ')"},
        {badAudio, "Aideo Render false in isPlayBackAble", true, "(no decoder for audio: unknown codec 0x7777)"},
        {junk, nullptr, false, "(not a video or sound file)"},
        {text, nullptr, false, "(not a video or sound file)"},
        {empty, nullptr, false, "(not a video or sound file)"},
        {file(QStringLiteral("missing.avi")), nullptr, false, "(no such file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The dialog count runs on through all the cases, so it is compared with its value before
        // the call. The messages are cleared instead, which puts this case's message at index 0.
        const int dialogsBefore = prompts_.decoderDialogs;
        prompts_.clearMessages();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(isPlayBackAble(c.path));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(prompts_.decoderDialogs, dialogsBefore + (c.decoderDialog ? 1 : 0));
        // value() returns an empty string for an index out of range, so a prompt that did not
        // appear fails the comparison below instead of reading past the list.
        const QString told = c.decoderDialog ? prompts_.decoderFiles.value(prompts_.decoderFiles.size() - 1)
                                             : prompts_.messages.value(0);
        EXPECT_EQ(told, (c.decoderDialog ? "" : "This file cannot be added:\n\n") + c.path + " " + c.says)
            << told.toStdString();
        if (c.logLine)
            EXPECT_THAT(log, HasSubstr(c.logLine));
        else
            EXPECT_THAT(log, Not(HasSubstr("Render false in isPlayBackAble")));
    }
    // No grab has succeeded so far in this test, so a picture file found here could come only from
    // the failed one.
    EXPECT_EQ(GrabImage(junk), 0);
    EXPECT_FALSE(QFile::exists(GrabImagePath()));
}

TEST_F(ProbingTest, GetFileInfoFailsEarlyOnAnEmptyOrMissingFileAndSkipsMissingOutputs)
{
    const QString empty = file(QStringLiteral("empty.avi"));
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& path : {empty, file(QStringLiteral("missing.avi"))}) {
        double duration = -1;
        int width = -1;
        testing::internal::CaptureStderr();
        // Failure still has to reset the requested outputs: the -1 values become 0, so a caller
        // does not go on with figures of an earlier file.
        EXPECT_TRUE(Failed(GetFileInfo(path, nullptr, &duration, nullptr, nullptr, &width, nullptr, nullptr)));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(duration, 0);
        EXPECT_EQ(width, 0);
        EXPECT_THAT(log, Not(HasSubstr("CoCreateInstance")));  // no detector was made
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(
        Succeeded(GetFileInfo(clipOf(ClipKind::Mp4), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("HRESULT hr=0, pDet->put_Filename(Filename) in GetFileInfo"));
    EXPECT_THAT(log, Not(HasSubstr("max(dAudioDuration, dVideoDuration)")));  // no bit rate asked

    // A sound-only file: no video, no size, the sound's length.
    test::ClipSpec clipSpec = test::presetClip(ClipKind::Avi);
    clipSpec.videoCodec.clear();
    clipSpec.durationSec = 2.0;
    const QString sound = file(QStringLiteral("sound.avi"));
    ASSERT_EQ(test::makeClip(clipSpec, sound.toStdString()), 0);
    double duration = 0;
    int hasVideo = -1, hasAudio = -1, width = -1;
    EXPECT_TRUE(Succeeded(GetFileInfo(sound, nullptr, &duration, &hasVideo, &hasAudio, &width, nullptr, nullptr)));
    EXPECT_EQ(hasVideo, 0);
    EXPECT_EQ(hasAudio, 1);
    EXPECT_EQ(width, 0);
    EXPECT_NEAR(duration, 2.0, 0.1);
    // The file is playable, but without a video stream there is no picture to grab, and the result
    // is 0 as for junk.
    EXPECT_EQ(GrabImage(sound), 0);
}

TEST_F(ProbingTest, GetFileSizeCountsEveryByteOfLargeFiles)
{
    EXPECT_EQ(GetFileSize(file(QStringLiteral("missing.avi"))), 0);
    const QString small = file(QStringLiteral("small.bin"));
    ASSERT_TRUE(test::writeRandomFile(small.toStdString(), 12345));
    EXPECT_EQ(GetFileSize(small), 12345);
    // Sizes past 4 GB (a sparse file: no disk space used).
    const QString large = file(QStringLiteral("large.bin"));
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Cut to 32 bits, this size would read 1073741831, about 1 GB, so a narrow type or a lost high
    // half anywhere in the function is noticed.
    const qint64 fiveGb = 5LL * 1024 * 1024 * 1024 + 7;
    // Not every file system accepts a file of this length, which says nothing about GetFileSize;
    // the test is then skipped, not failed.
    if (!f.resize(fiveGb))
        GTEST_SKIP() << "the temporary folder cannot hold a sparse 5 GB file";
    f.close();
    EXPECT_EQ(GetFileSize(large), fiveGb);
}

}  // namespace
