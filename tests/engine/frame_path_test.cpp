// The small arithmetic pieces of the video and audio paths, with the values that matter.
#include "engine/transcode/audio_path.h"
#include "engine/plan/frame_size_rules.h"
#include "engine/transcode/output_file.h"
#include "engine/transcode/video_path.h"
#include "engine/transcode/video_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velmora {
namespace {

struct VolumeCase {
    int volume;
    int16_t in, out;
};

TEST(AudioPath, VolumeScalesTruncatesAndLimits)
{
    // Volume is a percentage. 20000 at 200 would be 40000 and is held at 32767; -3 at 50 is -1.5
    // and becomes -1, toward zero, where a right shift would give -2.
    const VolumeCase cases[] = {
        {200, 20000, 32767}, {200, -20000, -32768}, {200, 3, 6}, {50, -3, -1}, {50, 3, 1}, {100, -32768, -32768}};
    for (const VolumeCase& c : cases) {
        int16_t sample = c.in;
        ApplyVolume(&sample, 1, c.volume);
        EXPECT_EQ(sample, c.out) << "volume " << c.volume << " on " << c.in;
    }
}

TEST(VideoPath, PadBandsPaintOnlyTheBands)
{
    // 16×12 picture with aligned rows wider than the picture, bands 2 top, 4 bottom, 2 left, 4 right.
    FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 16;
    f->height = 12;
    ASSERT_GE(av_frame_get_buffer(f.get(), 64), 0);
    // Fills whole rows, padding included: 12 rows of luma and 6 of each chroma plane. The value 7
    // differs from each band colour, so a stray write shows.
    for (int p = 0; p < 3; ++p)
        std::memset(f->data[p], 7, static_cast<size_t>(f->linesize[p]) * (p ? 6 : 12));
    const int color[3] = {0x110, 0x22, 0x33};  // only the low byte counts
    PaintPadBands(f.get(), 12, 16, 2, 4, 2, 4, color);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // The picture that remains is rows 2 to 7 and columns 2 to 11.
            const bool band = y < 2 || y >= 8 || x < 2 || x >= 12;
            EXPECT_EQ(f->data[0][y * f->linesize[0] + x], band ? 0x10 : 7) << x << "," << y;
        }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Chroma is halved both ways, so the bands are 1 top, 2 bottom, 1 left and 2 right,
            // leaving rows 1 to 3 and columns 1 to 5.
            const bool band = y < 1 || y >= 4 || x < 1 || x >= 6;
            EXPECT_EQ(f->data[1][y * f->linesize[1] + x], band ? 0x22 : 7) << x << "," << y;
            EXPECT_EQ(f->data[2][y * f->linesize[2] + x], band ? 0x33 : 7) << x << "," << y;
        }
    // Nothing beyond the picture's width is touched.
    EXPECT_EQ(f->data[0][16], 7);
}

TEST(VideoPath, ClosestSupportedFrameRateKeepsEarlierEntryOnTie)
{
    // The list ends with {0, 0}. For 15 the nearest entry is 24000/1001, about 23.98, although 25
    // stands before it.
    const AVRational rates[] = {
        {30000, 1001}, {25, 1}, {24000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}, {0, 0}};
    const AVRational fifteen = ClosestFrameRate(rates, AVRational{15, 1});
    EXPECT_EQ(fifteen.num, 24000);
    EXPECT_EQ(fifteen.den, 1001);
    // Both entries are 5 away from 25, so the order in the list decides.
    const AVRational tie[] = {{20, 1}, {30, 1}, {0, 0}};
    EXPECT_EQ(ClosestFrameRate(tie, AVRational{25, 1}).num, 20);
    EXPECT_EQ(ClosestFrameRate(rates, AVRational{61, 1}).num, 60);
}

TEST(VideoStats, PsnrAndPictureTypes)
{
    EXPECT_TRUE(std::isinf(PsnrDecibels(0)));
    // -10 × log10(0.01) is 20; an error of zero gives infinity.
    EXPECT_DOUBLE_EQ(PsnrDecibels(0.01), 20.0);
    EXPECT_EQ(PictureTypeLetter(AV_PICTURE_TYPE_I), 'I');
    EXPECT_EQ(PictureTypeLetter(AV_PICTURE_TYPE_S), 'S');
    EXPECT_EQ(PictureTypeLetter(AV_PICTURE_TYPE_SP), 'p');
    // A number outside the enumeration still has to give a printable letter.
    EXPECT_EQ(PictureTypeLetter(42), '?');
}

TEST(OutputSetup, OnlyFiveSizesAreStandardH263)
{
    EXPECT_TRUE(IsStandardH263Size(176, 144));
    EXPECT_TRUE(IsStandardH263Size(704, 576));
    EXPECT_FALSE(IsStandardH263Size(320, 240));
    // Shares its height with the accepted 704x576, so both dimensions have to match.
    EXPECT_FALSE(IsStandardH263Size(720, 576));
}

}  // namespace
}  // namespace velmora
