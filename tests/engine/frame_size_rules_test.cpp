// The frame sizes the encoders accept: even for MPEG-4, multiples of 4 for H.263, within the
// program's range.
#include "engine/plan/frame_size_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FrameSizeRules, EverySizeBecomesTheNearestOneTheCodecTakes)
{
    struct Case {
        int width, height;
        bool mpeg4;
        int legalWidth, legalHeight;
    };
    const Case cases[] = {
        {176, 144, false, 176, 144},  // H.263 standard sizes stay as they are
        {128, 96, false, 128, 96},
        {352, 288, false, 352, 288},
        {177, 143, false, 176, 144},  // odd
        {178, 146, false, 180, 148},  // even, not a multiple of 4: halves go up
        {179, 145, false, 180, 144},
        {178, 146, true, 178, 146},  // MPEG-4 takes every even size
        {179, 147, true, 180, 148},
        {353, 289, true, 354, 290},
        {0, 0, false, 128, 96},  // zero and negative give the smallest size
        {-20, -4, true, 128, 96},
        {1000, 700, true, 800, 600},  // over the maximum
        {801, 601, false, 800, 600},
        {129, 97, false, 128, 96},
        {799, 599, true, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.mpeg4 ? " mpeg4" : " h263"));
        const FrameSize legal = LegalFrameSize(c.width, c.height, c.mpeg4);
        EXPECT_EQ(legal.width, c.legalWidth);
        EXPECT_EQ(legal.height, c.legalHeight);
        EXPECT_TRUE(IsLegalFrameSize(legal.width, legal.height, c.mpeg4));
        EXPECT_EQ(IsLegalFrameSize(c.width, c.height, c.mpeg4), c.width == c.legalWidth && c.height == c.legalHeight);
    }
}

}  // namespace
}  // namespace velmora
