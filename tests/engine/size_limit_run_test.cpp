// Converting under a size limit through the front end: a file that comes out over the limit is
// converted again lower, and one still over after the retries is not kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/job/conversion_job.h"
#include "engine/plan/output_codecs.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class SizeLimitRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = test::TestFolder() + "/size_limit_source.avi";
        if (!fs::exists(source_)) {
            test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
            clipSpec.width = 176;
            clipSpec.height = 144;
            clipSpec.durationSec = 8;
            clipSpec.picture = test::ClipPicture::Panning;
            clipSpec.videoBitrate = 1000000;
            ASSERT_EQ(test::makeClip(clipSpec, source_), 0);
        }
        output_ = test::TestFolder() + "/size_limit_out.3gp";
        fs::remove(output_);
        job_.SetSourcePath(source_.c_str());
        job_.SetOutputPath(output_.c_str());
        job_.m_dEndTime = 8;
        job_.SetFrameSize(176, 144);
        job_.m_dFrameRate = 25;
        job_.m_nAudioBitrate = 12;
        job_.m_nChannels = 1;
        job_.m_nSampleRate = 8000;
        std::snprintf(job_.m_szVideoCodec, sizeof job_.m_szVideoCodec, "%s", "h263");
        job_.m_nSizeLimitKb = 100;
    }

    std::string source_;
    std::string output_;
    ConversionJob job_;
};

TEST_F(SizeLimitRunTest, AFileOverTheLimitIsConvertedAgainLower)
{
    SizePlan plan = job_.PlanSizeLimit();
    ASSERT_TRUE(plan.fits);
    // A plan that asks for half as much again as the limit leaves: the first file is over.
    plan.videoKbps = plan.videoKbps * 3 / 2;
    SizeLimitOutcome outcome;
    testing::internal::CaptureStderr();
    EXPECT_EQ(job_.RunWithinSizeLimit(plan, &outcome), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_GE(outcome.retries, 1);
    EXPECT_LE(outcome.retries, ConversionJob::kMaxSizeRetries);
    EXPECT_LT(outcome.videoKbps, plan.videoKbps);
    EXPECT_FALSE(outcome.overLimit);
    EXPECT_EQ(outcome.bytes, static_cast<int64_t>(fs::file_size(output_)));
    EXPECT_LE(outcome.bytes, 100000);
    EXPECT_TRUE(job_.m_bTwoPass);
    EXPECT_EQ(test::ReadMediaInfo(output_).audioFormat, "AMR");
}

// MPEG-4 too ends within the limit, whether the two passes hold the rate or a pass of its own
// has to.
TEST_F(SizeLimitRunTest, Mpeg4FitsTheLimit)
{
    std::snprintf(job_.m_szVideoCodec, sizeof job_.m_szVideoCodec, "%s", "mpeg4");
    const SizePlan plan = job_.PlanSizeLimit();
    ASSERT_TRUE(plan.fits);
    SizeLimitOutcome outcome;
    testing::internal::CaptureStderr();
    EXPECT_EQ(job_.RunWithinSizeLimit(plan, &outcome), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(outcome.overLimit);
    EXPECT_LE(outcome.bytes, 100000);
    EXPECT_GE(outcome.bytes, 70000);
    EXPECT_EQ(test::ReadMediaInfo(output_).videoFormat, "MPEG-4 Visual");
}

// Every video and sound codec row ends within the limit and fills most of it: the plan reckons
// with the sound codec's own modes, and two passes or the retries hold the video's rate.
TEST_F(SizeLimitRunTest, EveryCodecRowFitsTheLimit)
{
    for (const VideoCodecRow& video : VideoCodecs()) {
        for (const SoundCodecRow& sound : SoundCodecs()) {
            SCOPED_TRACE(std::string(video.key) + " with " + sound.key);
            std::snprintf(job_.m_szVideoCodec, sizeof job_.m_szVideoCodec, "%s", video.key);
            std::snprintf(job_.m_szAudioCodec, sizeof job_.m_szAudioCodec, "%s", sound.key);
            job_.m_nAudioBitrate = sound.defaultKbps;
            job_.m_nSampleRate = sound.defaultSampleRate;
            const SizePlan plan = job_.PlanSizeLimit();
            ASSERT_TRUE(plan.fits);
            EXPECT_EQ(plan.audioCodec, sound.id);
            SizeLimitOutcome outcome;
            testing::internal::CaptureStderr();
            const int result = job_.RunWithinSizeLimit(plan, &outcome);
            const std::string log = testing::internal::GetCapturedStderr();
            ASSERT_EQ(result, 2) << log;
            EXPECT_FALSE(outcome.overLimit) << log;
            EXPECT_LE(outcome.bytes, 100000) << log;
            EXPECT_GE(outcome.bytes, 70000) << log;
            // The sound took what the plan gave it.
            const test::MediaSummary summary = test::ReadMediaInfo(output_);
            EXPECT_EQ(summary.audioFormat, sound.id == SoundCodecId::AacLc ? "AAC" : "AMR");
            EXPECT_EQ(summary.sampleRate, sound.id == SoundCodecId::AmrWb ? 16000
                    : sound.id == SoundCodecId::AmrNb                     ? 8000
                                                                          : sound.defaultSampleRate);
        }
    }
}

TEST_F(SizeLimitRunTest, AFileStillOverAfterItsRetriesIsNotKept)
{
    // A limit the plan cannot meet at any rate: the sound alone is over it.
    job_.m_nSizeLimitKb = 1;
    SizePlan plan = job_.PlanSizeLimit();
    EXPECT_FALSE(plan.fits);
    plan.videoKbps = 50;
    SizeLimitOutcome outcome;
    testing::internal::CaptureStderr();
    job_.RunWithinSizeLimit(plan, &outcome);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(outcome.overLimit);
    EXPECT_GE(outcome.retries, 1);
    EXPECT_LE(outcome.retries, ConversionJob::kMaxSizeRetries);
    EXPECT_EQ(outcome.bytes, 0);
    EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
}  // namespace velmora
