// The arithmetic of fitting a file to a size limit: audio bytes by AMR-NB mode, container
// estimate, video rate from what is left, the audio stepping down, then the frame rate, then
// the frame size, and the smallest limit of a file that cannot fit.
#include "engine/plan/size_plan.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SizePlan, TableOfPlans)
{
    struct Case {
        int64_t limitBytes;
        double seconds;
        int width, height;
        double frameRate;
        // expected
        int planWidth, planHeight;
        double planRate;
        int videoKbps;
        int audioBps;
        int64_t audioBytes, overheadBytes, videoBudgetBytes;
        const char* text;
    };
    // Worked by hand: audio = 50 frames a second x the mode's frame bytes; container =
    // 1200 + 12.5 per video frame + 12 per second; video = (95 % of the limit - audio -
    // container) x 8 / length, to the nearest kbit/s while the file stays within 97.5 %;
    // watchable floor = (0.08 bit per pixel + 300 bits) per frame.
    const Case cases[] = {
        // Plenty: the chosen size, rate and audio.
        {300000, 10, 176, 144, 25, 176, 144, 25, 212, 12200, 16000, 4445, 264555,
            "Fits 300 KB: 176 x 144, 25 fps, 212 kbps video, 12.2 kbps audio"},
        {100000, 10, 176, 144, 25, 176, 144, 25, 60, 12200, 16000, 4445, 74555,
            "Fits 100 KB: 176 x 144, 25 fps, 60 kbps video, 12.2 kbps audio"},
        // Tight: the audio steps down two modes (12.2 and 10.2 leave 30.0 and 32.0 kbit/s,
        // under the floor of 32.1).
        {300000, 50, 128, 96, 25, 128, 96, 25, 34, 7950, 52500, 17425, 215075,
            "Fits 300 KB: 128 x 96, 25 fps, 34 kbps video, 7.95 kbps audio"},
        // Tighter: lowest audio, then 15 fps (31.0 < 34.9), then 12.5 fps (31.3 > 29.1).
        {300000, 60, 176, 144, 25, 176, 144, 12.5, 31, 4750, 39000, 11295, 234705,
            "Fits 300 KB: 176 x 144, 12.5 fps, 31 kbps video, 4.75 kbps audio"},
        // Long: below 10 fps the picture shrinks first, and the smallest size goes down to 5 fps.
        {300000, 180, 176, 144, 25, 128, 96, 5, 7, 4750, 117000, 14610, 153390,
            "Fits 300 KB: 128 x 96, 5 fps, 7 kbps video, 4.75 kbps audio"},
        {100000, 60, 176, 144, 25, 128, 96, 5, 7, 4750, 39000, 5670, 50330,
            "Fits 100 KB: 128 x 96, 5 fps, 7 kbps video, 4.75 kbps audio"},
        // A smaller size starts again from the chosen rate's ladder at 15 fps.
        {1000000, 120, 320, 240, 25, 240, 180, 15, 56, 4750, 78000, 25140, 846860,
            "Fits 1 MB: 240 x 180, 15 fps, 56 kbps video, 4.75 kbps audio"},
        {600000, 30, 352, 288, 29.97, 352, 288, 15, 145, 4750, 19500, 7185, 543315,
            "Fits 600 KB: 352 x 288, 15 fps, 145 kbps video, 4.75 kbps audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SizePlanRequest request;
        request.limitBytes = c.limitBytes;
        request.seconds = c.seconds;
        request.width = c.width;
        request.height = c.height;
        request.frameRate = c.frameRate;
        request.audioKbps = 12;
        const SizePlan plan = PlanForSize(request);
        EXPECT_TRUE(plan.fits);
        EXPECT_EQ(plan.width, c.planWidth);
        EXPECT_EQ(plan.height, c.planHeight);
        EXPECT_DOUBLE_EQ(plan.frameRate, c.planRate);
        EXPECT_EQ(plan.videoKbps, c.videoKbps);
        EXPECT_EQ(plan.audio.bitsPerSecond, c.audioBps);
        EXPECT_EQ(plan.audioBytes, c.audioBytes);
        EXPECT_EQ(plan.overheadBytes, c.overheadBytes);
        EXPECT_EQ(plan.videoBudgetBytes, c.videoBudgetBytes);
        EXPECT_EQ(DescribeSizePlan(plan), c.text);
        // The planned file stays under the limit.
        EXPECT_LE(plan.videoKbps * 1000.0 / 8 * c.seconds + plan.audioBytes + plan.overheadBytes, c.limitBytes * 0.975);
    }
}

TEST(SizePlan, HalfAnHourCannotFitAHundredKilobytes)
{
    SizePlanRequest request;
    request.limitBytes = 100000;
    request.seconds = 1800;
    request.width = 176;
    request.height = 144;
    request.frameRate = 25;
    request.audioKbps = 12;
    const SizePlan plan = PlanForSize(request);
    EXPECT_FALSE(plan.fits);
    // 128 x 96 at 1 fps with 4.75 kbit/s: (1,170,000 audio + 45,300 container + 288,684 video
    // at the floor) / 0.95, up to whole KB.
    EXPECT_EQ(plan.smallestLimitBytes, 1584000);
    EXPECT_EQ(LimitText(plan.smallestLimitBytes), "1584 KB");
    // A limit of that size takes it.
    request.limitBytes = plan.smallestLimitBytes;
    EXPECT_TRUE(PlanForSize(request).fits);
}

TEST(SizePlan, AudioModesAndTheirBytes)
{
    struct Case {
        int askedKbps;
        int bitsPerSecond;
        int argumentKbps;
        int64_t bytesFor10s;
    };
    const Case cases[] = {
        {12, 12200, 12, 16000},
        {384, 12200, 12, 16000},
        {10, 10200, 10, 13500},
        {8, 7950, 8, 10500},
        {7, 6700, 7, 9000},
        {6, 5900, 6, 8000},
        {5, 5150, 5, 7000},
        {4, 4750, 4, 6500},
        {1, 4750, 4, 6500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.askedKbps);
        SizePlanRequest request{1000000, 10, 176, 144, false, 25, c.askedKbps};
        const SizePlan plan = PlanForSize(request);
        EXPECT_EQ(plan.audio.bitsPerSecond, c.bitsPerSecond);
        EXPECT_EQ(plan.audio.argumentKbps, c.argumentKbps);
        EXPECT_EQ(plan.audioBytes, c.bytesFor10s);
    }
    // A part-frame at the end is a whole frame: 10.01 s is 501 frames.
    EXPECT_EQ(AudioBytes(AmrMode{4750, 4, 13}, 10.01), 501 * 13);
}

TEST(SizePlan, RetriesComeDownInProportion)
{
    SizePlanRequest request{300000, 60, 176, 144, false, 25, 12};
    SizePlan plan = PlanForSize(request);
    ASSERT_EQ(plan.videoKbps, 31);
    // 330,000 bytes written: 285,000 wanted, 45,000 too many out of 279,705 of video.
    EXPECT_EQ(LowerVideoRate(plan, 31, 330000), 25);  // 31 x 234705 / 279705 x 0.98
    // Just over: at least one kbit/s less.
    EXPECT_EQ(LowerVideoRate(plan, 31, 285001), 30);
    EXPECT_EQ(LowerVideoRate(plan, 1, 400000), 0);

    // The encoder could not come down: the frame rate to 10 fps, then smaller pictures, then at
    // the smallest picture the rate again, to a slide show of one picture a second.
    const struct {
        int width, height;
        double frameRate;
    } steps[] = {{176, 144, 10}, {160, 120, 10}, {128, 96, 10}, {128, 96, 7.5}, {128, 96, 5}, {128, 96, 3},
        {128, 96, 2}, {128, 96, 1}};
    for (const auto& step : steps) {
        ASSERT_TRUE(StepDownPlan(plan, 60));
        EXPECT_EQ(plan.width, step.width);
        EXPECT_EQ(plan.height, step.height);
        EXPECT_DOUBLE_EQ(plan.frameRate, step.frameRate);
        EXPECT_EQ(plan.audio.bitsPerSecond, 4750);
    }
    EXPECT_FALSE(StepDownPlan(plan, 60));
}

TEST(SizePlan, AStepDownGoesAsFarAsTheMeasuredFloorNeeds)
{
    // 30 s at 100 KB, 176 x 144 at 25 fps; the first plan asks 19 kbit/s of video at 10 fps.
    SizePlan plan = PlanForSize(SizePlanRequest{100000, 30, 176, 144, false, 25, 12});
    ASSERT_TRUE(plan.fits);
    const SizePlan first = plan;
    // The encoder wrote twice the rate: the plan must drop until the floor, reckoned per pixel
    // per second from that measurement, is below the rate it leaves.
    const double measured = first.videoKbps * 2.0;
    ASSERT_TRUE(StepDownPlanToMeasuredFloor(plan, 30, measured));
    const double floorThere = measured * (plan.width * plan.height * plan.frameRate) /
        (first.width * first.height * first.frameRate);
    EXPECT_GE(plan.videoKbps, floorThere);
    EXPECT_LT(plan.width * plan.height * plan.frameRate, first.width * first.height * first.frameRate / 2);
    EXPECT_EQ(plan.audio.bitsPerSecond, 4750);

    // A floor no plan gets under leaves the plan as it was.
    SizePlan unchanged = first;
    EXPECT_FALSE(StepDownPlanToMeasuredFloor(unchanged, 30, first.videoKbps * 100.0));
    EXPECT_EQ(unchanged.width, first.width);
    EXPECT_DOUBLE_EQ(unchanged.frameRate, first.frameRate);
}

TEST(SizePlan, AFileFarUnderTheLimitIsTriedAgainHigher)
{
    const SizePlan plan = PlanForSize(SizePlanRequest{300000, 60, 176, 144, false, 25, 12});
    ASSERT_EQ(plan.videoKbps, 31);
    EXPECT_FALSE(FarUnderLimit(plan, 260000));
    EXPECT_EQ(RaiseVideoRate(plan, 31, 260000), 31);
    // 200,000 bytes: 149,705 of video where 234,705 may go.
    ASSERT_TRUE(FarUnderLimit(plan, 200000));
    EXPECT_EQ(RaiseVideoRate(plan, 31, 200000), 47);  // 31 x 234705 / 149705 x 0.98
}

}  // namespace
}  // namespace velmora
