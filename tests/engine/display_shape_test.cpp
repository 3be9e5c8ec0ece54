// Sources whose pixels are not square (DVDs, HDV camcorders) keep the shape they are shown in:
// the letterbox bands follow the display shape, a round thing stays round, and the output says
// its pixels are square.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/job/conversion_job.h"
#include "engine/engine_main.h"
#include "engine/job/source_range.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

// One source as stored, with the shape of its pixels, and the phone frame it is fitted into. The
// shape people see is width * sarNum / sarDen by height: 720x576 with 64:45 pixels is shown as
// 1024x576, which is 16:9.
struct ShapeCase {
    const char* name;
    int width, height;  // stored
    int sarNum, sarDen;
    int outWidth, outHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShapeCase; without it a failing case is described by its raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

// Rows of bands above and below the picture (mean luma of a row near black).
struct Bands {
    int top = 0, bottom = 0, left = 0, right = 0;
};

// Walks inward from each edge and stops at the first row or column that is not dark. The bounds
// matter for a wholly black picture: each count then ends at the full height or width instead of
// reading outside the picture.
Bands BandsOf(const test::Picture& p)
{
    auto darkRow = [&](int y) {
        int sum = 0;
        for (int x = 0; x < p.width; ++x)
            sum += p.Y(x, y);
        // Compares sums rather than means, so there is no division: a row 176 pixels wide is dark
        // below 7040. Video black is about 16, which leaves room for coding noise in the bands.
        return sum < 40 * p.width;
    };
    auto darkColumn = [&](int x) {
        int sum = 0;
        for (int y = 0; y < p.height; ++y)
            sum += p.Y(x, y);
        return sum < 40 * p.height;
    };
    Bands b;
    while (b.top < p.height && darkRow(b.top))
        ++b.top;
    while (b.bottom < p.height && darkRow(p.height - 1 - b.bottom))
        ++b.bottom;
    while (b.left < p.width && darkColumn(b.left))
        ++b.left;
    while (b.right < p.width && darkColumn(p.width - 1 - b.right))
        ++b.right;
    return b;
}

// Width over height of the white disc, from its second moments (each pixel weighted by how
// white it is), which is exact to well under a pixel.
double DiscShape(const test::Picture& p)
{
    double sum = 0, sx = 0, sy = 0;
    // Luma 90 and below weighs nothing, 235 and above weighs one, and values between rise in a
    // straight line, so 162.5 weighs 0.5. The blurred rim of the disc thus counts in part, and the
    // black bands do not pull on the result.
    auto weight = [&](int x, int y) { return std::clamp((p.Y(x, y) - 90.0) / (235.0 - 90.0), 0.0, 1.0); };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double w = weight(x, y);
            sum += w;
            sx += w * x;
            sy += w * y;
        }
    // With nothing white there is no centre to divide out. The 0 returned is far from 1, so the
    // caller's disc check fails.
    if (sum <= 0)
        return 0;
    const double cx = sx / sum, cy = sy / sum;
    double vx = 0, vy = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double w = weight(x, y);
            vx += w * (x - cx) * (x - cx);
            vy += w * (y - cy) * (y - cy);
        }
    // The two sums are left undivided by the total weight because it cancels in the ratio. A
    // filled ellipse has variances of a quarter of each half-axis squared, so the root of their
    // ratio is width over height: 1 for a circle, 1.33 for one stretched by a third.
    return std::sqrt(vx / vy);
}

AVRational OutputSampleAspect(const std::string& path)
{
    AVRational sar{0, 1};
    AVFormatContext* raw = nullptr;
    // A failed open frees the context itself, so nothing is left to close here. The -1:1 returned
    // is neither unspecified nor square and fails the caller's check.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return AVRational{-1, 1};
    if (avformat_find_stream_info(raw, nullptr) >= 0) {
        const int s = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (s >= 0)
            sar = av_guess_sample_aspect_ratio(raw, raw->streams[s], nullptr);
    }
    avformat_close_input(&raw);
    return sar;
}

class DisplayShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(DisplayShapeTest, LetterboxFollowsTheShapeAsShown)
{
    const ShapeCase& c = GetParam();
    test::ClipSpec clip;
    clip.container = "mov";
    clip.videoCodec = "mpeg4";
    clip.width = c.width;
    clip.height = c.height;
    clip.sampleAspectNum = c.sarNum;
    clip.sampleAspectDen = c.sarDen;
    clip.durationSec = 0.4;
    clip.audioCodec = "pcm_s16le";
    clip.channels = 1;
    clip.picture = test::ClipPicture::Circle;
    const std::string source = test::TestFolder() + "/shape_" + c.name + ".mov";
    std::string error;
    ASSERT_EQ(test::makeClip(clip, source, &error), 0) << error;

    ConversionJob job;
    MediaFileInfo info;
    std::memset(&info, 0, sizeof info);
    ASSERT_TRUE(job.ProbeFile(source.c_str(), &info));
    // The job is given its duration and end time from the probed file, so the conversion covers
    // the whole clip as the engine measures it.
    const SourceRange range = WholeSourceRange(info);
    job.m_dSourceDuration = range.duration;
    job.m_dStartTime = 0;
    job.m_dEndTime = range.end;
    job.m_bFixAspect = true;
    const std::string output = test::TestFolder() + "/shape_" + c.name + ".3gp";
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.SetFrameSize(c.outWidth, c.outHeight);
    job.m_dFrameRate = 25;
    job.m_nVideoBitrate = 768;
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "mpeg4");
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, kEngineDone) << err;

    test::Picture picture;
    ASSERT_TRUE(test::DecodePicture(output, 2, picture));
    ASSERT_EQ(picture.width, c.outWidth);
    ASSERT_EQ(picture.height, c.outHeight);
    // For 720x576 at 64:45 into 176x144: shown width 1024, shape 1.778 against 1.222 for the
    // frame, so the picture is 99 rows high and each band is (144 - 99) / 2 = 22.5 rows.
    const double shownWidth = static_cast<double>(c.width) * c.sarNum / c.sarDen;
    const double shape = shownWidth / c.height;
    const double outShape = static_cast<double>(c.outWidth) / c.outHeight;
    const double wantRows = shape > outShape ? (c.outHeight - c.outWidth / shape) / 2 : 0;
    // Only one of the two band sizes can be above zero. No source in the table is narrower than
    // its output frame, so bands at the sides are expected to be absent throughout.
    const double wantColumns = shape < outShape ? (c.outWidth - c.outHeight * shape) / 2 : 0;
    const Bands bands = BandsOf(picture);
    const double disc = DiscShape(picture);
    std::printf("[ shape ] %s: bands %d/%d rows, %d/%d columns (want %.1f, %.1f); disc %.3f wide per high\n", c.name,
        bands.top, bands.bottom, bands.left, bands.right, wantRows, wantColumns, disc);
    // Expected bands can be fractional, such as 22.5, while measured ones are whole rows, and
    // coding blurs the border; two rows of slack absorb both.
    EXPECT_NEAR(bands.top, wantRows, 2);
    EXPECT_NEAR(bands.bottom, wantRows, 2);
    EXPECT_NEAR(bands.left, wantColumns, 2);
    EXPECT_NEAR(bands.right, wantColumns, 2);
    EXPECT_NEAR(disc, 1.0, 0.03) << "round things come out " << (disc < 1 ? "tall and thin" : "short and wide");
    const AVRational sar = OutputSampleAspect(output);
    // A numerator of 0 means the file states no pixel shape, which counts as square here just as
    // 1:1 does.
    EXPECT_TRUE(sar.num == 0 || sar.num == sar.den) << "output pixels declared " << sar.num << ":" << sar.den;
}

INSTANTIATE_TEST_SUITE_P(Sources, DisplayShapeTest,
    testing::Values(ShapeCase{"pal_wide_to_qcif", 720, 576, 64, 45, 176, 144},
        ShapeCase{"pal_wide_to_qvga", 720, 576, 64, 45, 320, 240},
        ShapeCase{"pal_standard_to_qcif", 720, 576, 16, 15, 176, 144},
        ShapeCase{"pal_standard_to_qvga", 720, 576, 16, 15, 320, 240},
        ShapeCase{"ntsc_wide_to_qcif", 720, 480, 32, 27, 176, 144},
        ShapeCase{"ntsc_wide_to_qvga", 720, 480, 32, 27, 320, 240},
        ShapeCase{"hdv_to_qcif", 1440, 1080, 4, 3, 176, 144}, ShapeCase{"hdv_to_qvga", 1440, 1080, 4, 3, 320, 240},
        ShapeCase{"square_pixels_to_qcif", 640, 480, 1, 1, 176, 144}),
    [](const testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora
