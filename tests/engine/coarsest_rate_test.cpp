// The least video a file can be made into: measured before the run, it is about what a run that
// asks for less writes, on gentle, noisy and detailed pictures, with both codecs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/job/coarsest_rate.h"
#include "engine/job/conversion_job.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/phone_file/phone_file_reader.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr double kSeconds = 6;

struct FloorCase {
    const char* name;
    test::ClipPicture picture;
    int sourceWidth, sourceHeight;
    bool mpeg4;
    int width, height;
    double frameRate;
};

std::string Source(const FloorCase& c)
{
    const std::string path = test::TestFolder() + "/floor_" + std::to_string(static_cast<int>(c.picture)) + "_" +
        std::to_string(c.sourceWidth) + ".avi";
    if (!fs::exists(path)) {
        test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
        clip.width = c.sourceWidth;
        clip.height = c.sourceHeight;
        clip.durationSec = kSeconds;
        clip.picture = c.picture;
        clip.videoBitrate = 6000000;
        EXPECT_EQ(test::makeClip(clip, path), 0);
    }
    return path;
}

class CoarsestRate : public testing::TestWithParam<FloorCase> {};

TEST_P(CoarsestRate, IsAboutWhatARunAskingForLessWrites)
{
    const FloorCase& c = GetParam();
    const std::string source = Source(c);
    CoarsestRateAsk ask;
    ask.path = source;
    ask.mpeg4 = c.mpeg4;
    ask.width = c.width;
    ask.height = c.height;
    ask.frameRate = c.frameRate;
    ask.end = kSeconds;
    const double floor = MeasureCoarsestVideoKbps(ask);
    ASSERT_GT(floor, 0);

    ConversionJob job;
    const std::string output = test::TestFolder() + "/floor_" + c.name + ".3gp";
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.m_dEndTime = kSeconds;
    job.m_dSourceDuration = kSeconds;
    job.SetFrameSize(c.width, c.height);
    job.m_dFrameRate = c.frameRate;
    job.m_nVideoBitrate = 2;  // below anything the encoder can reach
    job.m_nAudioBitrate = 12;
    job.m_nChannels = 1;
    job.m_nSampleRate = 8000;
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", c.mpeg4 ? "mpeg4" : "h263");
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 2) << log;
    // After its first two seconds: the rate control starts finer than its coarsest quantiser
    // (the first key picture costs several times a later one, the next pictures come down to it
    // over a second or so), which a long file does not notice.
    const std::vector<uint32_t>& sizes = test::ReadPhoneFile(output).video.sampleSizes;
    const size_t skip = static_cast<size_t>(2 * c.frameRate);
    ASSERT_GT(sizes.size(), skip * 2);
    double bits = 0;
    for (size_t i = skip; i < sizes.size(); ++i)
        bits += sizes[i] * 8.0;
    const double written = bits / ((sizes.size() - skip) / c.frameRate) / 1000;
    std::printf("[ floor    ] %s: measured %.1f kbps, a run asking 2 kbps writes %.1f past its first two seconds\n",
        c.name, floor, written);
    EXPECT_GT(written, floor * 0.85);
    EXPECT_LT(written, floor * 1.15);
}

INSTANTIATE_TEST_SUITE_P(Pictures, CoarsestRate,
    testing::Values(FloorCase{"gentle_h263", test::ClipPicture::Moving, 320, 240, false, 176, 144, 15},
        FloorCase{"noisy_h263", test::ClipPicture::Noisy, 640, 480, false, 176, 144, 15},
        FloorCase{"noisy_mpeg4_cif", test::ClipPicture::Noisy, 640, 480, true, 352, 288, 25},
        FloorCase{"panning_mpeg4", test::ClipPicture::Panning, 640, 480, true, 320, 240, 15},
        FloorCase{"noisy_mpeg4_720x480", test::ClipPicture::Noisy, 640, 480, true, 720, 480, 25}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CoarsestRateWithout, AFileWithoutPicturesOrASizeTheEncoderRefusesGivesNothing)
{
    test::ClipSpec sound = test::presetClip(test::ClipKind::Avi);
    sound.videoCodec.clear();
    const std::string path = test::TestFolder() + "/floor_sound_only.avi";
    ASSERT_EQ(test::makeClip(sound, path), 0);
    CoarsestRateAsk ask;
    ask.path = path;
    ask.end = 1;
    EXPECT_EQ(MeasureCoarsestVideoKbps(ask), 0);

    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    const std::string video = test::TestFolder() + "/floor_any.avi";
    ASSERT_EQ(test::makeClip(clip, video), 0);
    ask.path = video;
    ask.width = 200;  // H.263 takes only its five sizes
    ask.height = 150;
    EXPECT_EQ(MeasureCoarsestVideoKbps(ask), 0);
    ask.path = test::TestFolder() + "/no_such_file.avi";
    ask.width = 176;
    ask.height = 144;
    EXPECT_EQ(MeasureCoarsestVideoKbps(ask), 0);
}

}  // namespace
}  // namespace velmora
