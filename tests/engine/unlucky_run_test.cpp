// Runs of the console engine that cannot succeed: a missing, noisy or empty source, an encoder
// that refuses the size, an output named before its input, a disk that fills up at several
// points, a process killed midway. Each is tried with and without an earlier file at the output
// name: the run must fail, the earlier file must stay byte for byte, and no partial file may be
// left beside it. A stopped run, by contrast, must leave a playable file.
#include "tests/engine/engine_process.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

#include <gtest/gtest.h>


#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

const std::string kEarlierOutput = "an earlier conversion's bytes, kept whatever happens\n";

std::string Clip(const std::string& name, double seconds, int width = 160, int height = 120)
{
    static std::map<std::string, std::string> made;
    if (made.count(name))
        return made[name];
    ClipSpec spec = presetClip(ClipKind::Avi);
    spec.durationSec = seconds;
    spec.width = width;
    spec.height = height;
    const std::string path = TestFolder() + "/unlucky_src_" + name;
    std::string error;
    if (makeClip(spec, path, &error) != 0) {
        ADD_FAILURE() << error;
        return "";
    }
    return made[name] = path;
}

// A fresh folder for one case, so that every file in it belongs to that case.
std::string CaseFolder(const std::string& name)
{
    const std::string folder = TestFolder() + "/unlucky_" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ConvertArguments(const std::string& source, const std::string& output)
{
    return {"-i", source, "-s", "176x144", "-vcodec", "h263", "-acodec", "amr_nb", "-y", output};
}

// Size of a good conversion of the one-second clip: the points where the disk fills are
// placed against it.
long long GoodOutputSize()
{
    static long long size = -1;
    if (size < 0) {
        const std::string folder = CaseFolder("reference");
        const std::string out = folder + "/good.3gp";
        const EngineChildResult run = RunEngineChild(ConvertArguments(Clip("one.avi", 1), out), {});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        std::error_code ec;
        size = static_cast<long long>(fs::file_size(out, ec));
    }
    return size;
}

struct UnluckyCase {
    const char* name;
    // Arguments for the run, given a folder for its inputs and the output path.
    std::function<std::vector<std::string>(const std::string& inputs, const std::string& out)> arguments;
    long long fileSizeLimit = -1;  // bytes a file may hold, -1: no limit
    double fillPoint = 0;          // when set: limit = good size × fillPoint + fillOffset
    long long fillOffset = 0;
    bool killMidway = false;
    const char* expectedMessage = nullptr;  // part of the error text, when the cause is known
};

std::string StagedFileIn(const std::string& folder)
{
    for (const std::string& name : FolderEntries(folder))
        if (name[0] == '.')
            return folder + "/" + name;
    return "";
}

void RunUnluckyCase(const UnluckyCase& c, bool withEarlierOutput)
{
    const std::string folder = CaseFolder(std::string(c.name) + (withEarlierOutput ? "_over" : "_new"));
    const std::string out = folder + "/result.3gp";
    if (withEarlierOutput)
        std::ofstream(out, std::ios::binary) << kEarlierOutput;

    EngineChildOptions options;
    if (c.fillPoint > 0)
        options.fileSizeLimit = static_cast<long long>(GoodOutputSize() * c.fillPoint) + c.fillOffset;
    else
        options.fileSizeLimit = c.fileSizeLimit;
    if (c.killMidway) {
        options.signalToSend = SIGKILL;
        // The muxer holds what it writes in a buffer, so the staged file's size says little of
        // how far the run is: the status line on the terminal does.
        options.onTerminal = true;
        options.sendSignalWhen = [](const std::string& output) { return StatusShowsPicturesCoded(output); };
    }
    const EngineChildResult run = RunEngineChild(c.arguments(TestFolder(), out), options);
    SCOPED_TRACE(run.err);

    if (c.killMidway) {
        ASSERT_TRUE(run.signalSent);
        EXPECT_EQ(run.killedBy, SIGKILL);
    } else {
        EXPECT_EQ(run.exitStatus, 1);
    }
    if (c.expectedMessage) {
        EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos);
    }
    if (withEarlierOutput)
        EXPECT_EQ(FileBytes(out), kEarlierOutput);
    else
        EXPECT_FALSE(fs::exists(out));

    const std::vector<std::string> expected =
        withEarlierOutput ? std::vector<std::string>{"result.3gp"} : std::vector<std::string>{};
    if (c.killMidway) {
        // The killed process could not tidy up: its file is hidden and says what it is, and the
        // next run in that folder removes it.
        const std::string staged = StagedFileIn(folder);
        ASSERT_FALSE(staged.empty());
        EXPECT_NE(fs::path(staged).filename().string().find("partial"), std::string::npos) << staged;
        const EngineChildResult next = RunEngineChild(ConvertArguments(Clip("one.avi", 1), folder + "/next.3gp"), {});
        EXPECT_EQ(next.exitStatus, 0) << next.err;
        std::vector<std::string> afterNext = expected;
        afterNext.push_back("next.3gp");
        std::sort(afterNext.begin(), afterNext.end());
        EXPECT_EQ(FolderEntries(folder), afterNext);
    } else {
        EXPECT_EQ(FolderEntries(folder), expected);
    }
}

class UnluckyRuns : public testing::TestWithParam<UnluckyCase> {};

TEST_P(UnluckyRuns, FailAndLeaveAnEarlierOutputAsItWas) { RunUnluckyCase(GetParam(), true); }

TEST_P(UnluckyRuns, FailAndCreateNoOutput) { RunUnluckyCase(GetParam(), false); }

std::vector<std::string> ConvertOne(const std::string&, const std::string& out)
{
    return ConvertArguments(Clip("one.avi", 1), out);
}

INSTANTIATE_TEST_SUITE_P(Engine, UnluckyRuns,
    testing::Values(UnluckyCase{"missing_input",
                        [](const std::string& inputs, const std::string& out) {
                            return ConvertArguments(inputs + "/not_there.avi", out);
                        }},
        UnluckyCase{"noise_input",
            [](const std::string& inputs, const std::string& out) {
                writeRandomFile(inputs + "/unlucky_noise.avi", 200000, 7);
                return ConvertArguments(inputs + "/unlucky_noise.avi", out);
            }},
        UnluckyCase{"zero_byte_input",
            [](const std::string& inputs, const std::string& out) {
                std::ofstream(inputs + "/unlucky_empty.avi", std::ios::binary).flush();
                return ConvertArguments(inputs + "/unlucky_empty.avi", out);
            }},
        UnluckyCase{"size_the_encoder_refuses",
            [](const std::string&, const std::string& out) {
                return std::vector<std::string>{
                    "-i", Clip("one.avi", 1), "-s", "4096x4096", "-vcodec", "h263", "-acodec", "amr_nb", "-y", out};
            }},
        UnluckyCase{"output_before_input",
            [](const std::string&, const std::string& out) {
                return std::vector<std::string>{"-y", out, "-i", Clip("one.avi", 1)};
            }},
        UnluckyCase{"disk_full_at_once", &ConvertOne, 0, 0, 0, false, "File too large"},
        UnluckyCase{"disk_full_after_header", &ConvertOne, -1, 0.02, 0, false, "File too large"},
        UnluckyCase{"disk_full_midway", &ConvertOne, -1, 0.5, 0, false, "File too large"},
        UnluckyCase{"disk_full_in_trailer", &ConvertOne, -1, 1.0, -64, false, "File too large"},
        UnluckyCase{"killed_midway",
            [](const std::string&, const std::string& out) {
                // Read at the pace of playback, so that there is time to kill it.
                return std::vector<std::string>{
                    "-re", "-i", Clip("long.avi", 8), "-s", "176x144", "-acodec", "amr_nb", "-y", out};
            },
            -1, 0, 0, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(UnluckyRuns, FullDiskIsReportedWithItsCauseAndTheFileName)
{
    // A real file system that fills up, where this test may mount one.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root; the file-size limit cases stand in";
    const std::string folder = CaseFolder("tmpfs");
    const long long half = GoodOutputSize() / 2 / 4096 * 4096 + 4096;
    const std::string size = "size=" + std::to_string(half);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::string folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};

    const std::string out = folder + "/result.3gp";
    std::ofstream(out, std::ios::binary) << kEarlierOutput;
    const EngineChildResult run = RunEngineChild(ConvertArguments(Clip("one.avi", 1), out), {});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(out), kEarlierOutput);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"result.3gp"});
}

// A stopped run leaves a playable file: at the final name, or beside an earlier output of that
// name, which a part never replaces.
TEST(StoppedRun, LeavesAPlayableFileAndNeverReplacesAnEarlierOne)
{
    for (const bool withEarlierOutput : {false, true}) {
        SCOPED_TRACE(withEarlierOutput ? "over an earlier output" : "new output");
        const std::string folder = CaseFolder(withEarlierOutput ? "stopped_over" : "stopped_new");
        const std::string out = folder + "/result.3gp";
        if (withEarlierOutput)
            std::ofstream(out, std::ios::binary) << kEarlierOutput;
        EngineChildOptions options;
        options.signalToSend = SIGINT;
        options.onTerminal = true;
        options.sendSignalWhen = [](const std::string& output) { return StatusShowsPicturesCoded(output); };
        const EngineChildResult run = RunEngineChild(
            {"-re", "-i", Clip("long.avi", 8), "-s", "176x144", "-acodec", "amr_nb", "-y", out}, options);
        ASSERT_TRUE(run.signalSent);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        const std::string part = withEarlierOutput ? folder + "/result (stopped).3gp" : out;
        const MediaSummary summary = ReadMediaInfo(part);
        EXPECT_TRUE(summary.readable);
        EXPECT_EQ(summary.videoTracks, 1);
        EXPECT_GT(summary.frameCount, 0);
        EXPECT_LT(summary.durationMs, 8000);
        if (withEarlierOutput) {
            EXPECT_EQ(FileBytes(out), kEarlierOutput);
            EXPECT_NE(run.err.find("the part converted is in '" + part + "'"), std::string::npos) << run.err;
            EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"result (stopped).3gp", "result.3gp"}));
        } else {
            EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"result.3gp"});
        }
    }
}

TEST(NothingConverted, ARunThatWritesNoPictureAndNoSampleFails)
{
    // Every packet of the video stream is damaged past decoding: the container opens, the
    // decoder gives nothing.
    const std::string folder = CaseFolder("nothing");
    ClipSpec spec = presetClip(ClipKind::Avi);
    spec.audioCodec.clear();
    const std::string good = folder + "/good.avi";
    ASSERT_EQ(makeClip(spec, good), 0);
    std::string bytes = FileBytes(good);
    // Blank every frame's payload after the AVI headers; the index stays valid.
    const size_t movi = bytes.find("movi");
    ASSERT_NE(movi, std::string::npos);
    const size_t index = bytes.find("idx1", movi);
    for (size_t i = movi + 4; i < (index == std::string::npos ? bytes.size() : index); ++i)
        if (bytes.compare(i, 4, "00dc") == 0) {
            const uint32_t size = static_cast<uint8_t>(bytes[i + 4]) | static_cast<uint8_t>(bytes[i + 5]) << 8 |
                static_cast<uint8_t>(bytes[i + 6]) << 16 |
                static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 7])) << 24;
            for (size_t k = i + 8; k < i + 8 + size && k < bytes.size(); ++k)
                bytes[k] = 0;
            i += 7 + size;
        }
    const std::string broken = folder + "/broken.avi";
    std::ofstream(broken, std::ios::binary) << bytes;
    const std::string out = folder + "/result.3gp";
    const EngineChildResult run = RunEngineChild(ConvertArguments(broken, out), {});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("nothing was converted"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace velmora::test
