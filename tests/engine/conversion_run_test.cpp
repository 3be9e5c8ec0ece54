// Whole conversions through the front end and the console program: results, the exit status of
// a finished run, Cancel through the host's message pump, and the frame-size rule against a real
// source picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion.h"
#include "engine/job/conversion_job.h"
#include "engine/options/option_table.h"
#include "engine/engine_main.h"
#include "engine/options/engine_options.h"
#include "engine/report/progress_record.h"
#include "tests/engine/engine_process.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Makes small clips, converts them for real and checks the result code, the messages and the
// finished file. The fixture gives each test process a fresh folder; Clip writes an AVI source
// there and most tests hand it to a ConversionJob, which runs inside the test. Two tests leave the
// job out: one starts the console program as a process, the other stops after the options are
// parsed. Messages on stderr are caught so that they can be checked or shown with a failure.
class ConversionRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / ("velmora_run_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Clip(int width, int height, double seconds, const std::string& name)
    {
        test::ClipSpec clipSpec;
        clipSpec.container = "avi";
        clipSpec.width = width;
        clipSpec.height = height;
        clipSpec.durationSec = seconds;
        clipSpec.sampleRate = 22050;
        clipSpec.channels = 1;
        const std::string path = (m_dir / name).string();
        std::string error;
        EXPECT_EQ(test::makeClip(clipSpec, path, &error), 0) << error;
        return path;
    }

    // 176x144 at 15 fps and 128 kbit/s with AMR-NB mono, the first `seconds` of the source.
    static void PhoneSettings(
        ConversionJob& job, const std::string& source, const std::string& output, const char* codec, double seconds)
    {
        // The paths are passed as C strings, while the codec below goes into a fixed array, where
        // snprintf cuts a longer name and still ends it with a zero.
        job.SetSourcePath(source.c_str());
        job.SetOutputPath(output.c_str());
        job.SetFrameSize(176, 144);
        job.m_dFrameRate = 15;
        job.m_nVideoBitrate = 128;
        job.m_nSampleRate = 8000;
        job.m_nChannels = 1;
        job.m_nAudioBitrate = 12;
        job.m_dStartTime = 0;
        job.m_dEndTime = seconds;
        std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", codec);
    }

    fs::path m_dir;
};

TEST_F(ConversionRunTest, FrontEndConvertsIntoBothContainersWithEitherCodec)
{
    const std::string source = Clip(320, 240, 1.0, "source.avi");
    struct Case {
        const char* codec;
        const char* extension;
        const char* videoText;
    };
    for (const Case& c :
        {Case{"h263", ".3gp", "Video: h263, 176X144"}, Case{"mpeg4", ".3g2", "Video: mpeg4, 176X144"}}) {
        SCOPED_TRACE(c.codec);
        ConversionJob job;
        const std::string output = (m_dir / (std::string("out_") + c.codec + c.extension)).string();
        PhoneSettings(job, source, output, c.codec, 1.0);
        testing::internal::CaptureStderr();
        const int result = job.Run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, kEngineDone) << err;

        MediaFileInfo info{};
        // The stream texts below mean something only after a successful probe, so a failure ends
        // the test here.
        ASSERT_TRUE(job.ProbeFile(output.c_str(), &info)) << err;
        EXPECT_EQ(info.stream_count, 2);
        // rfind with position 0 checks only how the text begins, so details after the frame size
        // may vary.
        EXPECT_EQ(std::string(info.stream_texts[0]).rfind(c.videoText, 0), 0u) << info.stream_texts[0];
        EXPECT_EQ(std::string(info.stream_texts[1]).rfind("Audio: amrnb, 8000 Hz, mono", 0), 0u)
            << info.stream_texts[1];
        // At 15 frames per second a frame lasts about 67 ms, so the tolerance allows for roughly
        // two frames.
        EXPECT_NEAR(info.duration, 1.0, 0.15);
    }
}

// Any name the file system allows reaches the engine intact: line breaks, a trailing one, a
// carriage return, bytes that are not UTF-8.
TEST_F(ConversionRunTest, SourcesWithAnyBytesInTheirNamesConvert)
{
    // The escape \xe9 ends at the "t" because that is not a hex digit. A letter from a to f in its
    // place would be read as part of the escape.
    for (const char* name : {"line\nbreak.avi", "ends in a break.avi\n", "carriage\rreturn.avi", "latin-1 \xe9t\xe9.avi"}) {
        // PrintToString writes the line breaks and odd bytes as escapes, which keeps the trace
        // readable.
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        const std::string source = Clip(160, 120, 0.4, name);
        ConversionJob job;
        const std::string output = (m_dir / "named.3gp").string();
        // All the names share one output path, so the file from the round before must go or the
        // exists check would pass without a new conversion.
        fs::remove(output);
        PhoneSettings(job, source, output, "h263", 0.4);
        testing::internal::CaptureStderr();
        const int result = job.Run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, kEngineDone) << err;
        EXPECT_TRUE(fs::exists(output));
    }
}

TEST_F(ConversionRunTest, ConsoleProgramEndsWithZeroAfterAFullConversion)
{
    const std::string source = Clip(160, 120, 0.5, "short.avi");
    const std::string output = (m_dir / "short.3gp").string();
    // The source is named directly here, so this run uses neither the front end nor its script.
    const test::EngineProcessResult result = test::RunEngineProgram(
        {"-i", source, "-vcodec", "h263", "-s", "128x96", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", output});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("bench: utime="), std::string::npos);
    EXPECT_TRUE(fs::exists(output));
}

TEST_F(ConversionRunTest, FixAspectPadsTheSourcePictureIntoTheRequestedFrame)
{
    const std::string source = Clip(640, 480, 0.2, "wide.avi");
    // The source is 4:3, so a width of 176 gives a height of 176 * 3 / 4 = 132. The 12 lines
    // missing from 144 are shared out as 6 above and 6 below.
    std::vector<const char*> arguments = {"velmora-engine", "-i", source.c_str(), "-fixaspect", "-s", "176x144"};
    Conversion conversion;
    testing::internal::CaptureStderr();
    ParseOptions(conversion, static_cast<int>(arguments.size()), arguments.data(), EngineOptionTable());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Frame width = 176 , Frame height = 132 ,pad top = 6 ,pad bottom = 6\n"), std::string::npos)
        << err;
    // The option asked for 144, but the stored height is that of the picture without its padding.
    EXPECT_EQ(conversion.options.frame_height, 132);
    EXPECT_EQ(conversion.options.pad_top + conversion.options.pad_bottom, 12);
}

TEST_F(ConversionRunTest, StopRequestEndsTheRunWithAFinishedFile)
{
    const std::string source = Clip(160, 120, 4.0, "long.avi");
    const std::string output = (m_dir / "stopped.3gp").string();
    ConversionJob job;
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.SetFrameSize(128, 96);
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    job.m_dEndTime = 4.0;
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", "h263");
    // The host's pump asks for the stop, as a Cancel button would.
    job.SetMessagePump([](void* running) { static_cast<ConversionJob*>(running)->Stop(); }, &job);
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    // A stopped run has its own result code, which lets the host tell it from a full conversion.
    EXPECT_EQ(result, kEngineStopped) << err;
    EXPECT_NE(err.find("Received signal 1: terminating.\n"), std::string::npos);
    MediaFileInfo info{};
    // The probe succeeds only if the file can still be read after the early end.
    EXPECT_TRUE(job.ProbeFile(output.c_str(), &info));
    // The clip and the requested range both last 4 seconds, so a length under 3 shows that the
    // stop took effect.
    EXPECT_LT(info.duration, 3.0);
}

}  // namespace
}  // namespace velmora
