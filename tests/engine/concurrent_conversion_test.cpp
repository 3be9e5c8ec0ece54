// Two conversions in one process at once, each on its own thread with its own host: stopping one
// leaves the other's file exactly as a lone run writes it.
#include "engine/conversion.h"
#include "engine/engine_main.h"
#include "engine/job/conversion_job.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Converts clip A alone, then again while clip B runs on a second thread, and compares A's two
// files byte for byte. Convert turns a list of options into one call of EngineMain, and
// StopAfterPackets supplies B's host, whose pump raises the stop partway. The lone run has to
// finish first, because its file is the yardstick for the one made beside B.
std::string Clip(const std::string& name, ClipKind kind, int width, int height, double seconds)
{
    ClipSpec clip = presetClip(kind);
    clip.width = width;
    clip.height = height;
    clip.durationSec = seconds;
    const std::string path = TestFolder() + "/concurrent_" + name;
    std::string error;
    EXPECT_EQ(makeClip(clip, path, &error), 0) << error;
    return path;
}

int Convert(std::vector<std::string> args, const EngineHost& host)
{
    args.insert(args.begin(), "velmora-engine");
    std::vector<const char*> argv;
    // These pointers lead into the strings of args, so args must not change or go away until
    // EngineMain returns.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return EngineMain(static_cast<int>(args.size()), argv.data(), host);
}

// Raises its own stop request once the conversion has read `packets` packets.
struct StopAfterPackets {
    StopRequest stop;
    int packets = 0;
    int left = 0;
    // The host keeps pointers to this object, so the object must stay in place until the engine
    // has returned.
    EngineHost Host()
    {
        EngineHost host;
        host.stop = &stop;
        host.pump = [](void* self) {
            auto* me = static_cast<StopAfterPackets*>(self);
            ++me->packets;
            // With left at 150 the request comes on the 150th call, and only there, as later calls
            // count below zero.
            if (--me->left == 0)
                me->stop.Request();
        };
        host.pump_context = this;
        return host;
    }
};

TEST(ConcurrentConversions, StoppingOneLeavesTheOtherByteIdenticalToALoneRun)
{
    const std::string sourceA = Clip("a.avi", ClipKind::Avi, 320, 240, 6);
    const std::string sourceB = Clip("b.mp4", ClipKind::Mp4, 640, 360, 6);
    const std::string lone = TestFolder() + "/concurrent_lone.3gp";
    const std::string together = TestFolder() + "/concurrent_together.3gp";
    const std::string stopped = TestFolder() + "/concurrent_stopped.3g2";
    const auto argsA = [&](const std::string& out) {
        return std::vector<std::string>{"-i", sourceA, "-bitexact", "-vcodec", "h263", "-s", "176x144", "-r", "15",
            "-b", "96", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12", "-y", out};
    };
    const std::vector<std::string> argsB = {"-i", sourceB, "-bitexact", "-vcodec", "xvid", "-s", "320x240", "-r", "25",
        "-b", "300", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12", "-y", stopped};
    // A file left by an earlier run could otherwise pass the checks at the end.
    fs::remove(stopped);

    ASSERT_EQ(Convert(argsA(lone), EngineHost()), kEngineDone);

    // B stops a third of the way through while A runs beside it.
    StopAfterPackets stopB;
    stopB.left = 150;
    int resultA = -1;
    int resultB = -1;
    std::thread threadA([&] { resultA = Convert(argsA(together), EngineHost()); });
    std::thread threadB([&] { resultB = Convert(argsB, stopB.Host()); });
    // Both joins come before the checks: the results and the packet count are written on the other
    // threads without a lock.
    threadA.join();
    threadB.join();

    EXPECT_EQ(resultA, kEngineDone);
    EXPECT_EQ(resultB, kEngineStopped);
    EXPECT_GE(stopB.packets, 150);
    const std::string loneBytes = FileBytes(lone);
    ASSERT_FALSE(loneBytes.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files' bytes.
    EXPECT_TRUE(FileBytes(together) == loneBytes) << "the file made beside another differs from the lone run's";

    // The stopped one is a finished, shorter file.
    const MediaSummary summary = ReadMediaInfo(stopped);
    EXPECT_TRUE(summary.readable);
    EXPECT_EQ(summary.videoTracks, 1);
    EXPECT_GT(summary.durationMs, 500);
    // The source lasts 6 seconds, so a length under 5000 ms shows that B was cut short.
    EXPECT_LT(summary.durationMs, 5000);
}

// The window's jobs: the same file as two jobs at once, each under a size limit (two passes and
// its retries), gives each the file a lone job gives, and neither job touches the other's
// private files.
TEST(ConcurrentConversions, TwoJobsOfOneFileWithTwoPassesAndASizeLimitGiveTheLoneFiles)
{
    const std::string source = Clip("shared.mp4", ClipKind::Mp4, 480, 270, 5);
    auto prepare = [&](ConversionJob& job, const std::string& output) {
        job.SetSourcePath(source.c_str());
        job.SetOutputPath(output.c_str());
        std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "mpeg4");
        job.SetFrameSize(176, 144);
        job.m_dFrameRate = 15;
        job.m_nSampleRate = 8000;
        job.m_nChannels = 1;
        job.m_nAudioBitrate = 12;
        job.m_dEndTime = 5;
        job.m_dSourceDuration = 5;
        job.m_nSizeLimitKb = 60;
    };
    const std::string lone = TestFolder() + "/concurrent_job_lone.3gp";
    SizeLimitOutcome loneOutcome;
    {
        ConversionJob job;
        prepare(job, lone);
        ASSERT_EQ(job.RunWithinSizeLimit(job.PlanSizeLimit(), &loneOutcome), kEngineDone);
    }
    const std::string loneBytes = FileBytes(lone);
    ASSERT_FALSE(loneBytes.empty());

    ConversionJob first;
    ConversionJob second;
    prepare(first, TestFolder() + "/concurrent_job_first.3gp");
    prepare(second, TestFolder() + "/concurrent_job_second.3gp");
    EXPECT_NE(first.TwoPassLogPrefix(), second.TwoPassLogPrefix());
    EXPECT_NE(first.SourceScriptPath(), second.SourceScriptPath());
    EXPECT_NE(first.FirstPassOutputPath(), second.FirstPassOutputPath());
    SizeLimitOutcome outcomes[2];
    int results[2] = {-1, -1};
    std::thread a([&] { results[0] = first.RunWithinSizeLimit(first.PlanSizeLimit(), &outcomes[0]); });
    std::thread b([&] { results[1] = second.RunWithinSizeLimit(second.PlanSizeLimit(), &outcomes[1]); });
    a.join();
    b.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first job" : "second job");
        EXPECT_EQ(results[i], kEngineDone);
        EXPECT_EQ(outcomes[i].retries, loneOutcome.retries);
        EXPECT_EQ(outcomes[i].videoKbps, loneOutcome.videoKbps);
        EXPECT_LE(outcomes[i].bytes, 60'000);
    }
    EXPECT_TRUE(FileBytes(TestFolder() + "/concurrent_job_first.3gp") == loneBytes);
    EXPECT_TRUE(FileBytes(TestFolder() + "/concurrent_job_second.3gp") == loneBytes);
    // Each job's statistics are its own, and each job's first pass leaves nothing behind.
    EXPECT_TRUE(fs::exists(first.TwoPassLogPrefix() + "-0.log"));
    EXPECT_TRUE(fs::exists(second.TwoPassLogPrefix() + "-0.log"));
    EXPECT_FALSE(fs::exists(first.FirstPassOutputPath()));
    EXPECT_FALSE(fs::exists(second.FirstPassOutputPath()));
}

}  // namespace
}  // namespace velmora::test
