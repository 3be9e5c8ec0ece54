/*
 * Checks that copyOutputSettings carries the panel's values into a conversion job, turns the codec
 * index into a codec name and leaves the job's trim times and output path alone. The same job is
 * copied into three times, so later copies also show what replaces an earlier codec name.
 */
#include "settings/job_settings.h"

#include "engine/job/conversion_job.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(JobSettingsTest, PanelValuesReachTheFrontEndWithoutTouchingTheFilesOwnFields)
{
    OutputSettings s;
    s.keepAspect = true;
    s.frameWidth = 720;
    s.frameHeight = 576;
    s.volume = 150;
    s.videoBitrate = 900;
    s.audioBitrate = 32;
    s.frameRate = 23.975;
    s.channels = 2;
    s.twoPass = true;
    s.sampleRate = 44100;
    s.videoCodecIndex = 1;

    // These three fields are filled before the copy; a copy that reset them would fail the checks
    // below.
    ConversionJob job;
    job.m_dStartTime = 1.5;
    job.m_dEndTime = 9.0;
    job.SetOutputPath("/tmp/out/a.3gp");
    copyOutputSettings(s, job);
    EXPECT_TRUE(job.m_bFixAspect);
    EXPECT_EQ(job.m_nWidth, 720);
    EXPECT_EQ(job.m_nHeight, 576);
    EXPECT_EQ(job.m_nVolume, 150);
    EXPECT_EQ(job.m_nVideoBitrate, 900);
    EXPECT_EQ(job.m_nAudioBitrate, 32);
    EXPECT_DOUBLE_EQ(job.m_dFrameRate, 23.975);
    EXPECT_EQ(job.m_nChannels, 2);
    EXPECT_TRUE(job.m_bTwoPass);
    EXPECT_EQ(job.m_nSampleRate, 44100);
    EXPECT_STREQ(job.m_szVideoCodec, "mpeg4");
    EXPECT_DOUBLE_EQ(job.m_dStartTime, 1.5);
    EXPECT_DOUBLE_EQ(job.m_dEndTime, 9.0);
    EXPECT_EQ(job.m_strOutputPath, "/tmp/out/a.3gp");

    // Back to H.263 on the next file, and an index the table lacks never names another codec.
    s.videoCodecIndex = 0;
    copyOutputSettings(s, job);
    EXPECT_STREQ(job.m_szVideoCodec, "h263");
    // The job already holds "h263" at this point.
    s.videoCodecIndex = 5;
    copyOutputSettings(s, job);
    EXPECT_STREQ(job.m_szVideoCodec, "h263");
}

}  // namespace
}  // namespace velmora
