// The media detector on clips of every kind the add-files dialog offers.
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <map>

#include "platform/media/media_detector.h"
#include "tests/platform/media/reference_decode.h"
#include "tests/support/clips/test_clip.h"

using namespace velmora;
using velmora::test::ClipKind;

namespace {

// One 1 s clip per kind, made on first use.
QString clipOf(ClipKind kind)
{
    // Lives as long as the process, so the tests for one kind share its clip and encoding is paid
    // for once.
    static std::map<ClipKind, QString> made;
    auto it = made.find(kind);
    if (it != made.end())
        return it->second;
    const QString path =
        test::clipPath(QString::fromStdString("detector_" + test::clipKindName(kind) + test::clipExtension(kind)));
    std::string error;
    const int rc = test::makeClip(test::presetClip(kind), path.toStdString(), &error);
    // An ASSERT cannot be used in a function that returns a value. A failed clip is reported here,
    // and the path is returned all the same.
    EXPECT_EQ(rc, 0) << error;
    made[kind] = path;
    return path;
}

class DetectorOnKind : public ::testing::TestWithParam<ClipKind> {};

// Which stream comes first is left open: each is judged by its reported type, and the counts at
// the end demand one of either kind.
TEST_P(DetectorOnKind, ReportsTheStreamsOfTheClip)
{
    const test::ClipSpec clipSpec = test::presetClip(GetParam());
    MediaDetector det;
    ASSERT_EQ(det.put_Filename(clipOf(GetParam())), kHrOk);
    long count = 0;
    ASSERT_EQ(det.get_OutputStreams(&count), kHrOk);
    ASSERT_EQ(count, 2);
    int videos = 0, audios = 0;
    for (long i = 0; i < count; ++i) {
        // Selects the stream that the getters below answer for, so it has to come before them in
        // each round.
        ASSERT_EQ(det.put_CurrentStream(i), kHrOk);
        MediaMajorType type = kMajorTypeOther;
        ASSERT_EQ(det.get_StreamType(&type), kHrOk);
        double length = 0;
        ASSERT_EQ(det.get_StreamLength(&length), kHrOk);
        // The slack of 0.12 s is three pictures at 25 per second; stream lengths need not match
        // the asked duration exactly.
        EXPECT_NEAR(length, clipSpec.durationSec, 0.12) << "stream " << i;
        StreamMediaType mt;
        ASSERT_EQ(det.get_StreamMediaType(&mt), kHrOk);
        EXPECT_EQ(mt.majorType, type);
        if (type == kMajorTypeVideo) {
            ++videos;
            double fps = 0;
            ASSERT_EQ(det.get_FrameRate(&fps), kHrOk);
            EXPECT_NEAR(fps, 25.0, 0.01);
            EXPECT_EQ(mt.formatType, kFormatVideoInfo);
            EXPECT_EQ(mt.width, clipSpec.width);
            EXPECT_EQ(mt.height, clipSpec.height);
        } else if (type == kMajorTypeAudio) {
            ++audios;
            double fps = 0;
            // A sound stream has no frame rate, and the detector says so with an error instead of
            // a rate of 0.
            EXPECT_EQ(det.get_FrameRate(&fps), kHrInvalidMediaType);
            EXPECT_EQ(mt.formatType, kFormatWaveFormatEx);
            EXPECT_EQ(mt.sampleRate, clipSpec.sampleRate);
            EXPECT_EQ(mt.channels, clipSpec.channels);
        }
        const bool asfFile = GetParam() == ClipKind::Wmv || GetParam() == ClipKind::Asf;
        // Compares both ways: the two ASF kinds must carry this subtype on both streams, and the
        // other kinds on neither.
        EXPECT_EQ(mt.subtype == QLatin1String(kSubtypeAsf), asfFile);
    }
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(audios, 1);
}

// The grab is the picture on screen at that time, not the nearest key picture.
TEST_P(DetectorOnKind, GrabsThePictureOnScreenAtTheTime)
{
    const QString path = clipOf(GetParam());
    const int w = 80, h = 60;
    // Decodes the whole clip at the grab's size, which gives the truth to compare with and does
    // not rely on the detector's seeking.
    const auto reference = test::decodeAllPictures(path, w, h);
    ASSERT_GT(reference.size(), 20u);
    MediaDetector det;
    ASSERT_EQ(det.put_Filename(path), kHrOk);
    // At 40 ms a picture, 0.62 s lies midway between two pictures, so the earlier one is still on
    // screen. The times then step back, which makes the same detector seek backwards, and 5.0 lies
    // past the end of the 1 s clip but must still give a picture.
    for (double seconds : {0.62, 0.1, 0.0, 5.0}) {
        QImage grab;
        ASSERT_EQ(det.GetBitmapBits(seconds, w, h, &grab), kHrOk) << seconds;
        ASSERT_EQ(grab.size(), QSize(w, h));
        // Reference times count in units of 100 ns, so 0.62 s becomes about 6200000.
        const auto t = static_cast<std::int64_t>(seconds * 1e7);
        const test::ReferencePicture* expected = test::pictureAt(reference, t);
        const double own = test::meanDifference(grab, expected->image);
        EXPECT_LT(own, 2.0) << "at " << seconds << " s";
        // 400000 units are 40 ms, one picture's time. The direct neighbours must match worse than
        // the expected picture, which catches a grab that is one picture off even if it passes the
        // limit above.
        for (const auto& other : reference)
            if (&other != expected && std::abs(other.time - expected->time) <= 400000) {
                EXPECT_GT(test::meanDifference(grab, other.image), own) << "at " << seconds << " s";
            }
    }
}

// The kind's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, DetectorOnKind, ::testing::ValuesIn(test::allClipKinds()),
    [](const auto& testInfo) { return test::clipKindName(testInfo.param); });

TEST(MediaDetector, WritesA24BitBitmapOfTheAskedSize)
{
    MediaDetector det;
    ASSERT_EQ(det.put_Filename(clipOf(ClipKind::Avi)), kHrOk);
    const QString bmp = test::clipPath(QStringLiteral("grab.bmp"));
    // An odd width tests the row padding: 89 pixels take 267 bytes, and BMP rows are filled up to
    // a multiple of four, here 268.
    ASSERT_EQ(det.WriteBitmapBits(0.5, 89, 68, bmp), kHrOk);
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 54 bytes are the file header of 14 and the info header of 40, so the byte read at 28 is sure
    // to exist.
    ASSERT_GE(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);  // bits per pixel
    const QImage image(bmp);
    EXPECT_EQ(image.size(), QSize(89, 68));
    QImage grab;
    ASSERT_EQ(det.GetBitmapBits(0.5, 89, 68, &grab), kHrOk);
    // BMP loses nothing, so the file must hold the same picture that a direct grab gives.
    EXPECT_LT(test::meanDifference(image, grab), 0.01);
}

TEST(MediaDetector, RefusesWhatItCannotAnswer)
{
    MediaDetector det;
    long count = 0;
    // Without a file there is nothing to count, so the call fails instead of reporting 0 streams.
    EXPECT_EQ(det.get_OutputStreams(&count), kHrUnexpected);
    EXPECT_EQ(det.put_Filename(test::clipPath(QStringLiteral("missing.avi"))), kHrFileNotFound);

    const QString empty = test::clipPath(QStringLiteral("empty.avi"));
    QFile(empty).open(QIODevice::WriteOnly);
    // For files that exist but hold no media any failure will do; only the missing file above has
    // a fixed code.
    EXPECT_TRUE(Failed(det.put_Filename(empty)));
    const QString junk = test::clipPath(QStringLiteral("junk.avi"));
    ASSERT_TRUE(test::writeRandomFile(junk.toStdString(), 20000));
    EXPECT_TRUE(Failed(det.put_Filename(junk)));

    // The same detector opens a good file after three failed attempts, so a failure must not leave
    // it unusable.
    ASSERT_EQ(det.put_Filename(clipOf(ClipKind::Avi)), kHrOk);
    // The clip has streams 0 and 1, so 2 is the first number out of range.
    EXPECT_EQ(det.put_CurrentStream(2), kHrInvalidArg);
    EXPECT_EQ(det.put_CurrentStream(-1), kHrInvalidArg);
    QImage image;
    EXPECT_EQ(det.GetBitmapBits(0, 0, 68, &image), kHrInvalidArg);
    EXPECT_NE(det.WriteBitmapBits(0, 89, 68, test::clipPath(QStringLiteral("no/such/folder.bmp"))), kHrOk);

    test::ClipSpec audioOnly = test::presetClip(ClipKind::Avi);
    // Without a video codec the clip has sound only: the file opens, but a grab has no picture
    // stream to work on.
    audioOnly.videoCodec.clear();
    const QString sound = test::clipPath(QStringLiteral("sound.avi"));
    ASSERT_EQ(test::makeClip(audioOnly, sound.toStdString()), 0);
    ASSERT_EQ(det.put_Filename(sound), kHrOk);
    EXPECT_EQ(det.GetBitmapBits(0, 89, 68, &image), kHrInvalidMediaType);
}

}  // namespace
