// End to end: the argument vector the front end builds, run through the engine, turns every
// kind of source into a 3GP or 3G2 file that an independent parser reads with the asked codec,
// size, rate, AMR audio and length, trims from the middle included.
#include "engine/job/conversion_job.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace velmora::test {
namespace {

// Clips are made once per test program and shared by the cases.
std::string Clip(const std::string& name, const ClipSpec& clipSpec, const std::string& extension)
{
    static std::map<std::string, std::string> made;
    const auto it = made.find(name);
    if (it != made.end())
        return it->second;
    const std::string path = TestFolder() + "/src_" + name + extension;
    std::string error;
    if (makeClip(clipSpec, path, &error) != 0) {
        ADD_FAILURE() << "cannot make clip " << name << ": " << error;
        return "";
    }
    made[name] = path;
    return path;
}

ClipSpec Kind(ClipKind kind, double seconds, int width = 0, int height = 0)
{
    ClipSpec s = presetClip(kind);
    s.durationSec = seconds;
    if (width) {
        s.width = width;
        s.height = height;
    }
    return s;
}

ClipSpec Shape(const char* container, const char* video, int w, int h, int fps, double seconds, const char* audio,
    int rate, int channels)
{
    ClipSpec s;
    s.container = container;
    s.videoCodec = video;
    s.width = w;
    s.height = h;
    s.fpsNum = fps;
    s.durationSec = seconds;
    s.audioCodec = audio;
    s.sampleRate = rate;
    s.channels = channels;
    return s;
}

struct ConversionCase {
    const char* name;
    ClipSpec clip;
    const char* clipExtension;
    const char* codec;  // "h263" or "mpeg4"
    const char* outExtension;
    int width, height;
    double fps;
    double start, end;  // end == start: the whole clip, which the batch passes as 0 to its length
};

// Runs a job the way the batch run does and returns the engine's result.
int RunJob(const ConversionCase& c, const std::string& source, const std::string& output, std::string* log,
    bool twoPass = false)
{
    ConversionJob job;
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", c.codec);
    job.SetFrameSize(c.width, c.height);
    job.m_dFrameRate = c.fps;
    job.m_nVideoBitrate = 118;
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    job.m_dStartTime = c.start;
    job.m_dEndTime = c.end > c.start ? c.end : c.clip.durationSec;
    job.m_bFixAspect = true;
    job.m_bTwoPass = twoPass;
    testing::internal::CaptureStderr();
    const int result = job.Run();
    *log = testing::internal::GetCapturedStderr();
    return result;
}

// How a job is run: on one thread (the engine's switch for comparisons), or as on a machine of
// so many CPUs (the pipeline's workers and the decoders' threads follow the count).
struct Threads {
    const char* name;
    bool oneThread;
    const char* cpus;  // VELMORA_CPUS; null: the machine's own
};
constexpr Threads kOneThread{"one thread", true, nullptr};
constexpr Threads kCpuCounts[] = {
    {"1 CPU", false, "1"}, {"2 CPUs", false, "2"}, {"4 CPUs", false, "4"}, {"16 CPUs", false, "16"}};

int RunJobOn(const Threads& threads, const ConversionCase& c, const std::string& source, const std::string& output,
    std::string* log, bool twoPass = false)
{
    if (threads.oneThread)
        setenv("VELMORA_ONE_THREAD", "1", 1);
    if (threads.cpus)
        setenv("VELMORA_CPUS", threads.cpus, 1);
    const int result = RunJob(c, source, output, log, twoPass);
    unsetenv("VELMORA_ONE_THREAD");
    unsetenv("VELMORA_CPUS");
    return result;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesPhoneFileWithAskedStreams)
{
    const ConversionCase& c = GetParam();
    const std::string source = Clip(c.name, c.clip, c.clipExtension);
    ASSERT_FALSE(source.empty());
    const std::string output = TestFolder() + "/out_" + c.name + c.outExtension;
    const std::string sourceBefore = FileBytes(source);
    std::string log;
    ASSERT_EQ(RunJob(c, source, output, &log), 2) << log;
    EXPECT_EQ(FileBytes(source), sourceBefore) << "the source was modified";

    const MediaSummary m = ReadMediaInfo(output);
    ASSERT_TRUE(m.readable) << log;
    const bool threeG2 = std::string(c.outExtension) == ".3g2";
    EXPECT_EQ(m.format, "MPEG-4");
    EXPECT_NE(m.profile.find(threeG2 ? "3GPP2" : "3GPP Media"), std::string::npos) << m.profile;
    EXPECT_EQ(m.brand.substr(0, 3), threeG2 ? "3g2" : "3gp");

    const double expectedMs = (c.end > c.start ? c.end - c.start : c.clip.durationSec - c.start) * 1000;
    EXPECT_NEAR(m.durationMs, expectedMs, 100);
    const bool video = !c.clip.videoCodec.empty();
    const bool audio = !c.clip.audioCodec.empty();
    EXPECT_EQ(m.videoTracks, video ? 1 : 0);
    EXPECT_EQ(m.audioTracks, audio ? 1 : 0);
    if (video) {
        if (std::string(c.codec) == "h263") {
            EXPECT_EQ(m.videoFormat, "H.263");
            EXPECT_EQ(m.videoCodecId, "s263");
        } else {
            EXPECT_EQ(m.videoFormat, "MPEG-4 Visual");
            EXPECT_EQ(m.videoCodecId.substr(0, 4), "mp4v");
        }
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_NEAR(m.frameRate, c.fps, 0.01);
        EXPECT_NEAR(m.videoDurationMs, expectedMs, 100);
    }
    if (audio) {
        EXPECT_EQ(m.audioFormat, "AMR");
        EXPECT_EQ(m.sampleRate, 8000);
        EXPECT_EQ(m.channels, 1);
        EXPECT_NEAR(m.audioDurationMs, expectedMs, 100);
    }
}

// However many CPUs the engine may use (the pipeline, decoding beside encoding, the decoders'
// frame threads), it writes the bytes one thread writes, in one pass and in two (the first
// pass's statistics steer the second).
TEST_P(Conversion, GivesTheSameBytesAtEveryCpuCount)
{
    const ConversionCase& c = GetParam();
    const std::string source = Clip(c.name, c.clip, c.clipExtension);
    ASSERT_FALSE(source.empty());
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        std::string oneThread;
        for (const Threads& threads : {kOneThread, kCpuCounts[0], kCpuCounts[1], kCpuCounts[2], kCpuCounts[3]}) {
            SCOPED_TRACE(threads.name);
            const std::string output = TestFolder() + "/threads_" + c.name + "_" + threads.name + c.outExtension;
            std::string log;
            ASSERT_EQ(RunJobOn(threads, c, source, output, &log, twoPass), 2) << log;
            const std::string bytes = FileBytes(output);
            ASSERT_FALSE(bytes.empty());
            if (threads.oneThread)
                oneThread = bytes;
            else
                EXPECT_TRUE(bytes == oneThread) << "the file differs from the one-thread file";
        }
    }
}

// Two recordings of different picture sizes joined byte-wise: the pictures change size partway.
// Every thread that scales pictures chooses the way for the new size itself, and the file is
// still the one a single thread writes, with both parts in it.
TEST(ConversionThreads, PicturesThatChangeSizeGiveTheSameBytes)
{
    ClipSpec big = Kind(ClipKind::MpegPs, 1.2, 320, 240);
    ClipSpec small = Kind(ClipKind::MpegPs, 1.2, 176, 144);
    const std::string first = Clip("size_change_big", big, ".mpg");
    const std::string second = Clip("size_change_small", small, ".mpg");
    ASSERT_FALSE(first.empty() || second.empty());
    const std::string source = TestFolder() + "/src_size_change.mpg";
    {
        std::FILE* joined = std::fopen(source.c_str(), "wb");
        ASSERT_NE(joined, nullptr);
        for (const std::string& part : {FileBytes(first), FileBytes(second)})
            std::fwrite(part.data(), 1, part.size(), joined);
        std::fclose(joined);
    }
    ClipSpec whole = big;
    whole.durationSec = 2.4;
    const ConversionCase c{"size_change", whole, ".mpg", "mpeg4", ".3gp", 176, 144, 15, 0, 0};
    std::string bytes[2];
    for (const bool oneThread : {true, false}) {
        const std::string output = TestFolder() + "/size_change" + (oneThread ? "_one" : "_two") + ".3gp";
        std::string log;
        const int result = RunJobOn(oneThread ? kOneThread : kCpuCounts[3], c, source, output, &log);
        ASSERT_EQ(result, 2) << log;
        bytes[oneThread ? 0 : 1] = FileBytes(output);
        const MediaSummary m = ReadMediaInfo(output);
        EXPECT_NEAR(m.videoDurationMs, 2400, 150);
    }
    ASSERT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]) << "the pipelined file differs from the one-thread file";
}

// Every source kind at least once, both codecs in both containers, every panel size, and
// trims from the middle; then the awkward shapes of source.
INSTANTIATE_TEST_SUITE_P(Kinds, Conversion,
    testing::Values(
        ConversionCase{"avi_h263_3gp", Kind(ClipKind::Avi, 2, 320, 240), ".avi", "h263", ".3gp", 176, 144, 15, 0, 0},
        ConversionCase{
            "avi_mpeg4_3g2_trim", Kind(ClipKind::Avi, 2, 320, 240), ".avi", "mpeg4", ".3g2", 320, 240, 29.97, 0.5, 1.5},
        ConversionCase{"mpg_h263_3g2_trim", Kind(ClipKind::MpegPs, 2), ".mpg", "h263", ".3g2", 128, 96, 15, 0.5, 1.7},
        ConversionCase{"dat_mpeg4_3gp", Kind(ClipKind::VcdDat, 1.5), ".dat", "mpeg4", ".3gp", 352, 288, 25, 0, 0},
        ConversionCase{"wmv_h263_3gp_trim", Kind(ClipKind::Wmv, 2), ".wmv", "h263", ".3gp", 720, 576, 15, 0.4, 1.4},
        ConversionCase{"asf_mpeg4_3g2", Kind(ClipKind::Asf, 1.5), ".asf", "mpeg4", ".3g2", 176, 144, 15, 0, 0},
        ConversionCase{
            "mov_h263_3g2_trim", Kind(ClipKind::Mov, 2.5), ".mov", "h263", ".3g2", 352, 288, 29.97, 1.0, 2.0},
        ConversionCase{"mp4_mpeg4_3gp", Kind(ClipKind::Mp4, 1.5), ".mp4", "mpeg4", ".3gp", 720, 576, 15, 0, 0},
        ConversionCase{"rm_h263_3gp_trim", Kind(ClipKind::Rm, 2), ".rm", "h263", ".3gp", 320, 240, 15, 0.5, 1.5},
        ConversionCase{"swf_mpeg4_3g2_trim", Kind(ClipKind::Swf, 2), ".swf", "mpeg4", ".3g2", 128, 96, 15, 0.5, 1.5}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(Shapes, Conversion,
    testing::Values(ConversionCase{"audio_only", Shape("avi", "", 160, 120, 25, 1.5, "libmp3lame", 44100, 2), ".avi",
                        "h263", ".3gp", 176, 144, 15, 0, 0},
        ConversionCase{"video_only", Shape("avi", "mpeg4", 160, 120, 25, 1.5, "", 44100, 2), ".avi", "mpeg4", ".3gp",
            176, 144, 15, 0, 0},
        ConversionCase{"six_channels", Shape("mp4", "mpeg4", 160, 120, 25, 1.5, "aac", 48000, 6), ".mp4", "h263",
            ".3gp", 176, 144, 15, 0, 0},
        ConversionCase{"six_channels_ac3", Shape("rm", "rv10", 176, 144, 25, 1.5, "ac3", 48000, 6), ".rm", "mpeg4",
            ".3g2", 176, 144, 15, 0, 0},
        ConversionCase{"odd_size", Shape("avi", "mpeg4", 161, 119, 25, 1.5, "libmp3lame", 22050, 1), ".avi", "mpeg4",
            ".3gp", 176, 144, 15, 0, 0},
        ConversionCase{"one_fps", Shape("avi", "mpeg4", 160, 120, 1, 3, "libmp3lame", 44100, 2), ".avi", "h263", ".3gp",
            176, 144, 15, 0, 0},
        ConversionCase{"sixty_fps", Shape("mp4", "mpeg4", 160, 120, 60, 1.5, "aac", 44100, 2), ".mp4", "h263", ".3g2",
            176, 144, 15, 0, 0},
        // A start more than 10 s into the file: the input is sought there, and the output
        // still starts at the trim and lasts the trimmed length.
        ConversionCase{"trim_after_ten_seconds", Shape("avi", "mpeg4", 96, 72, 25, 13, "libmp3lame", 22050, 1), ".avi",
            "h263", ".3gp", 176, 144, 15, 11.0, 12.5}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace velmora::test
