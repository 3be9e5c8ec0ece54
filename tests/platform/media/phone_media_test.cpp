// The media layer on files shaped like phone and download video: pictures stored sideways with a
// display rotation, and HEVC, VP9 and AV1 streams. The thumbnail grab, the stream's reported size
// and the playback window all show the four orientation marks upright.
#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/media/media_detector.h"
#include "platform/media/playback_graph.h"
#include "tests/platform/media/reference_decode.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/picture_area.h"

using namespace velmora;

namespace {

struct Shape {
    const char* name;
    const char* container;
    const char* extension;
    const char* videoCodec;
    int rotation;
};

const Shape kShapes[] = {
    {"mp4_rotate90", "mp4", ".mp4", "libx264", 90},
    {"mp4_rotate180", "mp4", ".mp4", "libx264", 180},
    {"mov_rotate270", "mov", ".mov", "libx264", 270},
    {"hevc", "mp4", ".mp4", "libx265", 0},
    {"vp9", "webm", ".webm", "libvpx-vp9", 0},
    {"av1", "matroska", ".mkv", "libaom-av1", 0},
};

constexpr int kStoredW = 160, kStoredH = 120;

// Grey level of a studio-range luma value once shown in full range.
int shownLevel(int luma) { return (luma - 16) * 255 / 219; }

double meanGray(const QImage& image, const QRect& box)
{
    double sum = 0;
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x, ++count)
            sum += qGray(image.pixel(x, y));
    return count ? sum / count : -1;
}

// The four quarters of the image read as the upright marks.
void expectUpright(const QImage& image)
{
    ASSERT_FALSE(image.isNull());
    // The picture without the black bands that keep its shape in a box of another shape.
    const QRect picture = test::PictureArea(image);
    ASSERT_FALSE(picture.isEmpty());
    const int w = picture.width(), h = picture.height();
    auto quarter = [&](int qx, int qy) {
        const int cx = picture.left() + w * (1 + 2 * qx) / 4, cy = picture.top() + h * (1 + 2 * qy) / 4;
        return meanGray(image, QRect(cx - w / 8, cy - h / 8, w / 4, h / 4));
    };
    EXPECT_NEAR(quarter(0, 0), shownLevel(test::kMarkTopLeft), 20);
    EXPECT_NEAR(quarter(1, 0), shownLevel(test::kMarkTopRight), 20);
    EXPECT_NEAR(quarter(0, 1), shownLevel(test::kMarkBottomLeft), 20);
    EXPECT_NEAR(quarter(1, 1), shownLevel(test::kMarkBottomRight), 20);
}

class PhoneMediaTest : public testing::TestWithParam<Shape> {
protected:
    void SetUp() override
    {
        const Shape& shape = GetParam();
        if (!test::hasEncoder(shape.videoCodec))
            GTEST_SKIP() << "this build has no " << shape.videoCodec << " encoder to make the clip";
        const test::ClipSpec clip =
            test::phoneClip(shape.container, shape.videoCodec, kStoredW, kStoredH, shape.rotation, 1.0);
        m_path = test::clipPath(QString::fromLatin1("phone_%1%2").arg(shape.name, shape.extension));
        std::string error;
        ASSERT_EQ(test::makeClip(clip, m_path.toStdString(), &error), 0) << error;
        const bool across = shape.rotation == 90 || shape.rotation == 270;
        m_shown = across ? QSize(kStoredH, kStoredW) : QSize(kStoredW, kStoredH);
    }

    QString m_path;
    QSize m_shown;  // the picture's size once turned upright
};

TEST_P(PhoneMediaTest, DetectorReportsTheShownSizeAndGrabsUprightThumbnails)
{
    MediaDetector detector;
    ASSERT_EQ(detector.put_Filename(m_path), kHrOk);
    ASSERT_EQ(detector.put_CurrentStream(0), kHrOk);
    StreamMediaType mt;
    ASSERT_EQ(detector.get_StreamMediaType(&mt), kHrOk);
    ASSERT_EQ(mt.majorType, kMajorTypeVideo);
    EXPECT_EQ(QSize(mt.width, mt.height), m_shown);

    // The list's thumbnail size, and the picture's own shape.
    for (const QSize size : {QSize(89, 68), m_shown}) {
        QImage image;
        ASSERT_EQ(detector.GetBitmapBits(0.5, size.width(), size.height(), &image), kHrOk);
        EXPECT_EQ(image.size(), size);
        expectUpright(image);
    }
}

TEST_P(PhoneMediaTest, PlaybackWindowShowsThePicturesUpright)
{
    QWidget owner;
    owner.resize(200, 200);
    owner.show();
    PlaybackGraph graph;
    ASSERT_EQ(graph.RenderFile(m_path), kHrOk);
    long width = 0, height = 0;
    ASSERT_EQ(graph.GetVideoSize(&width, &height), kHrOk);
    EXPECT_EQ(QSize(width, height), m_shown);
    ASSERT_EQ(graph.put_Owner(&owner), kHrOk);
    ASSERT_EQ(graph.SetWindowPosition(0, 0, m_shown.width(), m_shown.height()), kHrOk);
    ASSERT_EQ(graph.put_Visible(true), kHrOk);
    ReferenceTime at = kUnitsPerSecond / 2;
    ASSERT_EQ(graph.SetPositions(&at, kAbsolutePositioning), kHrOk);
    ASSERT_TRUE(Succeeded(graph.StopWhenReady()));  // may finish later (S_FALSE)
    long state = -1;
    ASSERT_EQ(graph.GetState(2000, &state), kHrOk);
    QWidget* window = graph.videoWindow();
    ASSERT_NE(window, nullptr);
    QImage shown;
    // The first picture reaches the window through the event loop; what it shows is checked
    // below whether or not it came in time.
    (void)QTest::qWaitFor(
        [&] {
            shown = window->grab().toImage();
            return qGray(shown.pixel(shown.width() / 4, shown.height() / 4)) > 100;
        },
        3000);
    EXPECT_EQ(shown.size(), m_shown);
    expectUpright(shown);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PhoneMediaTest, testing::ValuesIn(kShapes),
    [](const testing::TestParamInfo<Shape>& row) { return std::string(row.param.name); });

}  // namespace
