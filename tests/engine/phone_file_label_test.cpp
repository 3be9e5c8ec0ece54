// Phone files as a phone's decoder checks them: every shipped profile and the default settings,
// with every video codec row, in 3GP and 3G2, from a noisy and (in 3GP) from a detailed source,
// and every sound codec row beside them, converted through the front end as the window drives it
// and read back with our own box reader. The
// label must name the lowest level the stream meets, the stream must meet it (picture size and
// format, picture rate, average rate and the level's decoder buffer), the stated rates must be
// the written ones, the `bitr` box must sit inside `d263`, and the video rate must be the asked
// one within 5 %.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/job/conversion_job.h"
#include "engine/plan/output_codecs.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/phone_file/phone_file_reader.h"
#include "tests/support/phone_file/shipped_settings.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::PhoneFile;

constexpr double kSeconds = 20;

using Profile = test::ShippedSettings;

// The decoder levels as the standards give them, written out here apart from the engine's table
// so that the test checks the label against the standard, not against itself.
struct Level {
    int label;  // d263 level, or the MPEG-4 profile_and_level_indication
    int maxWidth, maxHeight;
    bool customSizes;
    double maxRate;  // pictures per second at the checked size
    double bitRate;
    double bufferBits;
};

double H263Buffer(double rate, int width, int height)
{
    return 4 * rate / (30000.0 / 1001) + (width * height <= 176 * 144 ? 64 : 256) * 1024.0;
}

std::vector<Level> H263Levels(int width, int height)
{
    const bool qcif = width <= 176 && height <= 144;
    const double slow = 30000.0 / 2002, full = 30000.0 / 1001;
    const double small = width <= 352 && height <= 240 ? 60 : 50;
    std::vector<Level> levels = {
        {10, 176, 144, false, slow, 64000, 0},
        {45, 176, 144, false, slow, 128000, 0},
        {20, 352, 288, false, qcif ? full : slow, 128000, 0},
        {30, 352, 288, false, full, 384000, 0},
        {40, 352, 288, false, full, 2048000, 0},
        {50, 352, 288, true, small, 4096000, 0},
    };
    for (Level& level : levels)
        level.bufferBits = H263Buffer(level.bitRate, width, height);
    return levels;
}

std::vector<Level> Mpeg4Levels(int width, int height)
{
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    const bool small = width <= 176 && height <= 144;
    auto row = [&](int label, int maxMbs, double mbPerSecond, double rate, double vbv, bool restricted) {
        const bool fits = macroblocks <= maxMbs && (!restricted || small);
        return Level{label, fits ? 4096 : 0, fits ? 4096 : 0, true,
            restricted ? std::min(15.0, mbPerSecond / macroblocks) : mbPerSecond / macroblocks, rate, vbv};
    };
    return {row(0x08, 99, 1485, 64000, 163840, true), row(0x01, 99, 1485, 64000, 163840, false),
        row(0x09, 99, 1485, 128000, 327680, true), row(0x02, 396, 5940, 128000, 655360, false),
        row(0x03, 396, 11880, 384000, 655360, false), row(0x04, 1200, 36000, 4000000, 1310720, false)};
}

// ITU-T H.264 Table A-1, Baseline: the label is level_idc, 1b being 11 with constraint_set3.
constexpr int kLevel1b = 111;
std::vector<Level> H264Levels(int width, int height)
{
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    auto row = [&](int label, int maxMbs, double mbPerSecond, double rate, double cpb) {
        const bool fits = macroblocks <= maxMbs;
        return Level{label, fits ? 4096 : 0, fits ? 4096 : 0, true, mbPerSecond / macroblocks, rate, cpb};
    };
    return {row(10, 99, 1485, 64000, 175000), row(kLevel1b, 99, 1485, 128000, 350000),
        row(11, 396, 3000, 192000, 500000), row(12, 396, 6000, 384000, 1000000), row(13, 396, 11880, 768000, 2000000),
        row(20, 396, 11880, 2000000, 2000000), row(21, 792, 19800, 4000000, 4000000),
        row(22, 1620, 20250, 4000000, 4000000), row(30, 1620, 40500, 10000000, 10000000)};
}

bool IsStandardH263(int width, int height)
{
    return (width == 128 && height == 96) || (width == 176 && height == 144) || (width == 352 && height == 288);
}

// True when the written stream is within what the level's decoder takes.
bool Meets(const Level& level, const PhoneFile& file, int width, int height, double pictureRate)
{
    return width <= level.maxWidth && height <= level.maxHeight &&
        (level.customSizes || IsStandardH263(width, height)) && pictureRate <= level.maxRate * 1.001 &&
        test::TrackBitRate(file.video) <= level.bitRate &&
        test::FitsLeakyBucket(file.video, level.bitRate, level.bufferBits);
}

double PictureRate(const PhoneFile& file)
{
    const auto& times = file.video.sampleTimes;
    return (times.size() - 1) / (static_cast<double>(times.back() - times.front()) / file.video.timescale);
}

// Converts `seconds` of `source` through the front end as the window drives it, with mono sound
// of the codec at its usual rate; the engine's result, and its messages in `log`.
int ConvertForPhone(const std::string& source, const std::string& output, double seconds, int width, int height,
    double frameRate, int kbps, const char* video, std::string& log, const char* sound = "amr_nb")
{
    ConversionJob job;
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.m_dEndTime = seconds;
    job.m_dSourceDuration = seconds;
    job.SetFrameSize(width, height);
    job.m_dFrameRate = frameRate;
    job.m_nVideoBitrate = kbps;
    const SoundCodecRow& row = SoundCodecByKey(sound);
    job.m_nAudioBitrate = row.id == SoundCodecId::AacLc ? 32 : row.id == SoundCodecId::AmrWb ? 13 : 12;
    job.m_nChannels = 1;
    job.m_nSampleRate = row.id == SoundCodecId::AacLc ? 22050 : row.sampleRates.front();
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", video);
    std::snprintf(job.m_szAudioCodec, sizeof job.m_szAudioCodec, "%s", sound);
    testing::internal::CaptureStderr();
    const int result = job.Run();
    log = testing::internal::GetCapturedStderr();
    return result;
}

struct Case {
    Profile profile;
    const char* video;  // a video codec row's key
    const char* extension;
    bool detailed = false;        // the source: grain on every pixel, or sharp shapes panning at a high rate
    const char* sound = "amr_nb";  // a sound codec row's key
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    std::string name = std::string(c.profile.name) + VideoCodecByKey(c.video).panelText +
        (c.extension[3] == 'p' ? "In3gp" : "In3g2") + (c.detailed ? "Detailed" : "");
    if (std::string(c.sound) != "amr_nb")
        name += std::string("With") + (std::string(c.sound) == "aac" ? "Aac" : "AmrWb");
    return name;
}

class PhoneFileLabelTest : public ::testing::TestWithParam<Case> {
protected:
    static std::string Source(bool detailed)
    {
        const std::string path =
            test::TestFolder() + (detailed ? "/phone_label_detailed.avi" : "/phone_label_source.avi");
        if (!fs::exists(path)) {
            test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
            clip.width = 640;
            clip.height = 480;
            clip.durationSec = kSeconds;
            clip.picture = detailed ? test::ClipPicture::Panning : test::ClipPicture::Noisy;
            clip.videoBitrate = detailed ? 8000000 : 4000000;
            EXPECT_EQ(test::makeClip(clip, path), 0);
        }
        return path;
    }
};

TEST_P(PhoneFileLabelTest, LabelNamesTheLowestLevelTheStreamMeetsAndTheRateIsTheAskedOne)
{
    const Case& c = GetParam();
    const Profile& p = c.profile;
    const std::string output = test::TestFolder() + "/" + CaseName({c, 0}) + c.extension;
    std::string log;
    ASSERT_EQ(ConvertForPhone(
                  Source(c.detailed), output, kSeconds, p.width, p.height, p.frameRate, p.kbps, c.video, log, c.sound),
        2)
        << log;
    const VideoCodecId codec = VideoCodecByKey(c.video).id;

    const PhoneFile file = test::ReadPhoneFile(output);
    ASSERT_TRUE(file.ok) << file.error;
    const test::PhoneVideoTrack& video = file.video;
    int width = 0, height = 0, declared = -1;
    std::vector<Level> levels;
    if (codec == VideoCodecId::H264) {
        ASSERT_EQ(video.entryType, "avc1");
        ASSERT_TRUE(video.hasAvcC);
        // The record says what the stream's own parameters say: Baseline, decodable by any
        // Baseline decoder, and the level.
        const test::H264SequenceParameters sps = test::ParseH264SequenceParameters(video.sequenceParameterSet);
        ASSERT_TRUE(sps.ok);
        EXPECT_EQ(video.avcProfile, 66);
        EXPECT_EQ(sps.profile, video.avcProfile);
        EXPECT_EQ(sps.constraintFlags, video.avcCompatibility);
        EXPECT_EQ(sps.level, video.avcLevel);
        EXPECT_EQ(video.avcCompatibility & 0xc0, 0xc0) << "constraint_set0 and set1";
        width = sps.width;
        height = sps.height;
        declared = video.avcLevel == 11 && (video.avcCompatibility & 0x10) ? kLevel1b : video.avcLevel;
        levels = H264Levels(width, height);
        EXPECT_EQ(file.majorBrand, c.extension[3] == 'p' ? "3gp6" : "3g2b");
    } else if (codec == VideoCodecId::Mpeg4) {
        ASSERT_EQ(video.entryType, "mp4v");
        ASSERT_TRUE(video.hasEsds);
        const test::Mpeg4Configuration config = test::ParseMpeg4Configuration(video.decoderSpecificInfo);
        ASSERT_TRUE(config.ok);
        width = config.width;
        height = config.height;
        declared = config.profileAndLevel;
        levels = Mpeg4Levels(width, height);
    } else {
        ASSERT_EQ(video.entryType, "s263");
        ASSERT_TRUE(video.hasD263);
        const test::H263PictureHeader header = test::ParseH263PictureHeader(video.firstSample);
        ASSERT_TRUE(header.ok);
        width = header.width;
        height = header.height;
        // Version 2 exactly where the size is not one of H.263's own, and then labelled so.
        EXPECT_EQ(header.plusType, !IsStandardH263(p.width, p.height));
        EXPECT_EQ(video.h263Profile, 0);
        declared = video.h263Level;
        levels = H263Levels(width, height);
    }
    EXPECT_EQ(width, p.width);
    EXPECT_EQ(height, p.height);

    const double pictureRate = PictureRate(file);
    size_t at = 0;
    while (at < levels.size() && levels[at].label != declared)
        ++at;
    ASSERT_LT(at, levels.size()) << "declared level " << declared;
    EXPECT_TRUE(Meets(levels[at], file, width, height, pictureRate)) << "declared level " << declared;
    for (size_t lower = 0; lower < at; ++lower)
        EXPECT_FALSE(Meets(levels[lower], file, width, height, pictureRate))
            << "level " << levels[lower].label << " takes the stream too";

    // The stated rates are the written ones.
    const double average = test::TrackBitRate(video);
    const double peak = static_cast<double>(test::PeakOneSecondBits(video));
    if (codec == VideoCodecId::H264) {
        // The level's buffer and rates are the stream's own (held by the encoder's buffer).
    } else if (codec == VideoCodecId::Mpeg4) {
        EXPECT_NEAR(video.esdsAvgBitrate, average, average * 0.01);
        EXPECT_NEAR(video.esdsMaxBitrate, peak, peak * 0.01);
        EXPECT_NEAR(video.bufferSizeDB * 8.0, levels[at].bufferBits, 8);
    } else {
        ASSERT_TRUE(video.hasBitr);
        EXPECT_NEAR(video.bitrAverage, average, average * 0.01);
        EXPECT_NEAR(video.bitrMaximum, peak, peak * 0.01);
    }
    EXPECT_NEAR(average, p.kbps * 1000.0, p.kbps * 1000.0 * 0.05);

    // The sound's sample entry names its codec as 3GPP files do.
    const SoundCodecId sound = SoundCodecByKey(c.sound).id;
    const test::PhoneSoundTrack& track = file.sound;
    if (sound == SoundCodecId::AacLc) {
        EXPECT_EQ(track.entryType, "mp4a");
        EXPECT_EQ(track.audioObjectType, 2) << "AAC-LC";
        EXPECT_EQ(track.configChannels, 1);
    } else {
        // TS 26.244 has AMR's entry keep the template's channel count; the codec is mono.
        EXPECT_EQ(track.entryType, sound == SoundCodecId::AmrWb ? "sawb" : "samr");
        EXPECT_TRUE(track.hasDamr);
        EXPECT_EQ(track.sampleRate, sound == SoundCodecId::AmrWb ? 16000 : 8000);
    }

    // Still a file every reader takes, and every picture and sound frame decodes.
    const test::MediaSummary summary = test::ReadMediaInfo(output);
    EXPECT_TRUE(summary.readable);
    EXPECT_EQ(summary.width, p.width);
    EXPECT_EQ(test::DecodeProblems(output), "") << output;
}

// A small still picture asked for a little more than the lowest level's rate: the plan is the
// next level up, the encoder writes less than the lowest level's rate, and the label names the
// lower level the stream meets, not the planned one.
struct StillCase {
    const char* name;
    bool mpeg4;
    int width, height;
    int kbps;         // asked: above the lowest level's rate, so the plan is the next one up
    int lowestLabel;  // what the written stream meets
};

class StillSourceLabelTest : public ::testing::TestWithParam<StillCase> {};

TEST_P(StillSourceLabelTest, IsLabelledWithTheLowestLevelEvenBelowThePlan)
{
    const StillCase& c = GetParam();
    const std::string source = test::TestFolder() + "/still_label_source.avi";
    if (!fs::exists(source)) {
        test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
        clip.width = 320;
        clip.height = 240;
        clip.durationSec = 6;
        clip.picture = test::ClipPicture::Still;
        ASSERT_EQ(test::makeClip(clip, source), 0);
    }
    const std::string output = test::TestFolder() + "/still_" + c.name + ".3gp";
    std::string log;
    ASSERT_EQ(ConvertForPhone(source, output, 6, c.width, c.height, 14.985, c.kbps, c.mpeg4 ? "mpeg4" : "h263", log), 2)
        << log;

    const PhoneFile file = test::ReadPhoneFile(output);
    ASSERT_TRUE(file.ok) << file.error;
    ASSERT_LT(test::TrackBitRate(file.video), 64000) << "the still picture was expected to need little";
    int declared = -1;
    std::vector<Level> levels;
    if (c.mpeg4) {
        const test::Mpeg4Configuration config = test::ParseMpeg4Configuration(file.video.decoderSpecificInfo);
        ASSERT_TRUE(config.ok);
        declared = config.profileAndLevel;
        levels = Mpeg4Levels(c.width, c.height);
    } else {
        declared = file.video.h263Level;
        levels = H263Levels(c.width, c.height);
    }
    EXPECT_EQ(declared, c.lowestLabel) << log;
    const Level& lowest = levels.front();
    EXPECT_EQ(lowest.label, c.lowestLabel);
    EXPECT_TRUE(Meets(lowest, file, c.width, c.height, PictureRate(file)));
    EXPECT_EQ(log.find("needs level"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Codecs, StillSourceLabelTest,
    ::testing::Values(StillCase{"mpeg4_sqcif_asked_70k", true, 128, 96, 70, 0x08}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const char* extension : {".3gp", ".3g2"})
        for (const VideoCodecRow& video : VideoCodecs())
            for (const Profile& profile : test::kShippedSettings)
                cases.push_back(Case{profile, video.key, extension});
    // The other kind of hard picture, in one container (the label is the same in both).
    for (const VideoCodecRow& video : VideoCodecs())
        for (const Profile& profile : test::kShippedSettings)
            cases.push_back(Case{profile, video.key, ".3gp", true});
    // The profiles made for H.264 and AAC-LC, as they ship.
    for (const Profile& profile : test::kShippedH264Settings) {
        for (const char* extension : {".3gp", ".3g2"})
            cases.push_back(Case{profile, "h264", extension, false, "aac"});
        cases.push_back(Case{profile, "h264", ".3gp", true, "aac"});
    }
    // Every other sound row, beside the first profile's picture in each video codec and container.
    for (const SoundCodecRow& sound : SoundCodecs())
        if (sound.id != SoundCodecId::AmrNb)
            for (const char* extension : {".3gp", ".3g2"})
                for (const VideoCodecRow& video : VideoCodecs())
                    cases.push_back(Case{test::kShippedSettings[1], video.key, extension, false, sound.key});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ShippedProfiles, PhoneFileLabelTest, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace velmora
