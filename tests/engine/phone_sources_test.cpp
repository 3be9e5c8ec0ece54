// Sources shaped like the files phones and downloads hold: pictures stored sideways with a
// display rotation (MP4 and MOV), and HEVC, VP9 and AV1 video. Each is probed, turned into a list
// entry and converted through the front end; the output is checked by its length and by the four
// orientation marks the clip shows upright.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/job/conversion_job.h"
#include "engine/engine_main.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kFps = 25;
constexpr double kSeconds = 2.0;
constexpr int kOutW = 176, kOutH = 144;

struct Shape {
    const char* name;
    const char* container;  // muxer
    const char* extension;
    const char* videoCodec;  // encoder that makes the clip
    int rotation;            // clockwise turn recorded in the file
    int storedW, storedH;    // picture size as stored
    // Where the picture lies in the 176x144 output once turned and fitted (the rest is bands).
    int left, top, right, bottom;
};

// A phone films 160x120 sideways: turned by a quarter the picture is 120x160, which fills the
// output's height with bands of 34 pixels left and right; a half turn keeps it 160x120 with bands
// of 6 above and below.
const Shape kShapes[] = {
    {"mp4_rotate90", "mp4", ".mp4", "libx264", 90, 160, 120, 34, 0, 142, 144},
    {"mp4_rotate180", "mp4", ".mp4", "libx264", 180, 160, 120, 0, 6, 176, 138},
    {"mp4_rotate270", "mp4", ".mp4", "libx264", 270, 160, 120, 34, 0, 142, 144},
    {"mov_rotate90", "mov", ".mov", "libx264", 90, 160, 120, 34, 0, 142, 144},
    {"mov_rotate180", "mov", ".mov", "libx264", 180, 160, 120, 0, 6, 176, 138},
    {"mov_rotate270", "mov", ".mov", "libx264", 270, 160, 120, 34, 0, 142, 144},
    {"hevc_mp4", "mp4", ".mp4", "libx265", 0, 176, 144, 0, 0, 176, 144},
    {"vp9_webm", "webm", ".webm", "libvpx-vp9", 0, 176, 144, 0, 0, 176, 144},
    {"av1_mkv", "matroska", ".mkv", "libaom-av1", 0, 176, 144, 0, 0, 176, 144},
};

// Mean luma of a box of the picture.
double MeanLuma(const test::Picture& p, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++count)
            sum += p.Y(x, y);
    return count ? sum / count : -1;
}

class PhoneSourceTest : public testing::TestWithParam<Shape> {
protected:
    void SetUp() override
    {
        m_dir = fs::path(test::TestFolder()) / ("phone_" + std::string(GetParam().name));
        fs::create_directories(m_dir);
    }
    fs::path m_dir;
};

TEST_P(PhoneSourceTest, ConvertsUprightAndWholeThroughTheFrontEnd)
{
    const Shape& shape = GetParam();
    if (!test::hasEncoder(shape.videoCodec))
        GTEST_SKIP() << "this build has no " << shape.videoCodec << " encoder to make the clip";

    test::ClipSpec clip =
        test::phoneClip(shape.container, shape.videoCodec, shape.storedW, shape.storedH, shape.rotation, kSeconds);
    clip.fpsNum = kFps;
    const std::string source = (m_dir / (std::string("source") + shape.extension)).string();
    std::string error;
    ASSERT_EQ(test::makeClip(clip, source, &error), 0) << error;

    // The list entry, as adding the file builds it.
    ConversionJob job;
    MediaFileInfo info{};
    ASSERT_TRUE(job.ProbeFile(source.c_str(), &info));
    const bool across = shape.rotation == 90 || shape.rotation == 270;
    EXPECT_EQ(info.width, across ? shape.storedH : shape.storedW) << "the row shows the turned size";
    EXPECT_EQ(info.height, across ? shape.storedW : shape.storedH);
    const double start = info.start_time;
    const double end = start + info.duration;

    const std::string output = (m_dir / "out.3gp").string();
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.SetFrameSize(kOutW, kOutH);
    job.m_dFrameRate = kFps;
    job.m_nVideoBitrate = 256;
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    job.m_dStartTime = start;
    job.m_dEndTime = end;
    job.m_bFixAspect = true;
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", "h263");
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, kEngineDone) << log;

    const test::MediaSummary summary = test::ReadMediaInfo(output);
    EXPECT_EQ(summary.width, kOutW);
    EXPECT_EQ(summary.height, kOutH);
    EXPECT_NEAR(summary.frameCount, kSeconds * kFps, 1.0) << log;

    // The marks read upright inside the picture area, and the bands are black.
    test::Picture picture;
    ASSERT_TRUE(test::DecodePicture(output, 10, picture));
    ASSERT_EQ(picture.width, kOutW);
    const int w = shape.right - shape.left, h = shape.bottom - shape.top;
    auto quarter = [&](int qx, int qy) {
        const int cx = shape.left + w * (1 + 2 * qx) / 4, cy = shape.top + h * (1 + 2 * qy) / 4;
        return MeanLuma(picture, cx - w / 8, cy - h / 8, cx + w / 8, cy + h / 8);
    };
    EXPECT_NEAR(quarter(0, 0), test::kMarkTopLeft, 20);
    EXPECT_NEAR(quarter(1, 0), test::kMarkTopRight, 20);
    EXPECT_NEAR(quarter(0, 1), test::kMarkBottomLeft, 20);
    EXPECT_NEAR(quarter(1, 1), test::kMarkBottomRight, 20);
    if (shape.left > 4) {
        EXPECT_NEAR(MeanLuma(picture, 0, 0, shape.left - 4, kOutH), 16, 8);
        EXPECT_NEAR(MeanLuma(picture, shape.right + 4, 0, kOutW, kOutH), 16, 8);
    }
    if (shape.top > 4) {
        EXPECT_NEAR(MeanLuma(picture, 0, 0, kOutW, shape.top - 2), 16, 8);
        EXPECT_NEAR(MeanLuma(picture, 0, shape.bottom + 2, kOutW, kOutH), 16, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PhoneSourceTest, testing::ValuesIn(kShapes),
    [](const testing::TestParamInfo<Shape>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmora
