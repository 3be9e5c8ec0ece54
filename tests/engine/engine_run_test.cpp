// Engine runs on real files: pad bands, stopping, bad inputs, limits, the progress record,
// two-pass statistics, target presets and a decoder that changes its audio format midway.
#include "base/av_handles.h"
#include "engine/job/conversion_job.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/engine_main.h"
#include "base/private_temp_folder.h"
#include "engine/report/progress_record.h"
#include "tests/engine/engine_process.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <map>
#include <vector>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Makes each clip once per process and returns the kept path afterwards. The name alone is the
// key: a second call with the same name gets the first clip even if its spec differs, so tests
// that share a name must pass the same spec. A failure is reported and returns an empty path,
// which is not kept, so the next call tries again.
std::string MakeClip(const std::string& name, ClipSpec clipSpec)
{
    static std::map<std::string, std::string> made;
    if (made.count(name))
        return made[name];
    const std::string path = TestFolder() + "/run_" + name;
    std::string error;
    if (makeClip(clipSpec, path, &error) != 0) {
        ADD_FAILURE() << name << ": " << error;
        return "";
    }
    return made[name] = path;
}

// Only size and length are replaced; codecs and audio settings stay those of the preset, and
// callers clear a codec name when they want a clip with a single stream.
ClipSpec AviSpec(int w, int h, double seconds)
{
    ClipSpec s = presetClip(ClipKind::Avi);
    s.width = w;
    s.height = h;
    s.durationSec = seconds;
    return s;
}

struct EngineRun {
    // The tests expect 2 for a finished conversion, 1 for a stopped one and 0 for one that was
    // refused or could not run. These differ from the console program's exit statuses, where 0 is
    // success and 2 follows a signal.
    int result = -1;
    std::string log;
};

// Runs the engine inside the test process, so state it keeps between runs is exercised too.
// Standard error is captured for the length of the call, so a caller must not have a capture of
// its own open.
EngineRun RunEngine(std::vector<std::string> args, const EngineHost& host = EngineHost())
{
    // The program name goes in before the pointers are taken, since an insertion moves the strings
    // and would leave earlier pointers dangling.
    args.insert(args.begin(), "velmora-engine");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    EngineRun run;
    testing::internal::CaptureStderr();
    // The argument count comes from `args`, so it leaves out the closing null pointer.
    run.result = EngineMain(static_cast<int>(args.size()), argv.data(), host);
    run.log = testing::internal::GetCapturedStderr();
    return run;
}

// Only builds the path, so tests sharing a name would overwrite each other's output, and a folder
// inside the name must already exist.
std::string Out(const std::string& name) { return TestFolder() + "/" + name; }

// ---- pad bands on decoded output pictures

struct PadCase {
    const char* name;
    int srcW, srcH;
    const char* codec;
    const char* size;
    int outW, outH;
    // The source shape is fitted into the output and the rest split evenly. 640x480 into 176x144
    // gives a picture 176 * 480 / 640 = 132 lines high, leaving 12 lines, 6 above and 6 below.
    // 720x576 into 320x240 gives 240 * 720 / 576 = 300 columns, leaving 10 on each side.
    int top, bottom, left, right;  // bands the aspect rule gives
    const char* padColor;          // null: default black
    // For FF0000 the luma is 0.299 * 255 = 76, and the chroma values are 128 - 0.169 * 255 = 85
    // and 128 + 0.5 * 255, held at 255. Default black is 16 with neutral chroma of 128.
    int y, u, v;                   // expected band colour
};

class PadBands : public testing::TestWithParam<PadCase> {};

TEST_P(PadBands, DecodedOutputHasPadColourInBandsAndPictureInside)
{
    const PadCase& c = GetParam();
    // The clip is named by source width only, so rows with the same width must also have the same
    // height; the two 640x480 rows share one clip.
    const std::string src = MakeClip(std::string("pad_") + std::to_string(c.srcW) + ".avi", AviSpec(c.srcW, c.srcH, 1));
    const std::string out = Out(std::string("pad_") + c.name + ".3gp");
    std::vector<std::string> args = {"-i", src, "-fixaspect", "-vcodec", c.codec, "-b", "2000", "-s", c.size};
    if (c.padColor)
        args.insert(args.end(), {"-padcolor", c.padColor});
    args.insert(args.end(), {"-acodec", "amr_nb", "-y", out});
    const EngineRun run = RunEngine(args);
    ASSERT_EQ(run.result, 2) << run.log;
    Picture p;
    ASSERT_TRUE(DecodePicture(out, 5, p));
    // The size is asserted before any sampling because the coordinates below are worked out from
    // the expected size, not from the decoded picture.
    ASSERT_EQ(p.width, c.outW);
    ASSERT_EQ(p.height, c.outH);
    // Sample the inner part of each band (the coder blurs the edge next to the picture).
    std::vector<std::pair<int, int>> bandPoints;  // luma coordinates
    for (int x = 8; x < c.outW - 8; x += 16) {
        if (c.top)
            bandPoints.push_back({x, 1});
        if (c.bottom)
            bandPoints.push_back({x, c.outH - 2});
    }
    for (int y = 8; y < c.outH - 8; y += 16) {
        if (c.left)
            bandPoints.push_back({1, y});
        if (c.right)
            bandPoints.push_back({c.outW - 2, y});
    }
    // With no points the loop below would check nothing and the test would pass for the wrong
    // reason.
    ASSERT_FALSE(bandPoints.empty());
    for (auto [x, y] : bandPoints) {
        EXPECT_NEAR(p.Y(x, y), c.y, 10) << "luma at " << x << "," << y;
        // Chroma planes have half the width and height of luma, so luma point 8,142 is looked up
        // at 4,71.
        EXPECT_NEAR(p.U(x / 2, y / 2), c.u, 10) << "chroma at " << x << "," << y;
        EXPECT_NEAR(p.V(x / 2, y / 2), c.v, 10) << "chroma at " << x << "," << y;
    }
    // The picture itself is the moving pattern, not the pad colour.
    int differing = 0;
    // Walks the middle row between the side bands, skipping 4 pixels at either edge, and counts
    // those whose luma is more than 20 away from the band's. In the letterbox case 168 pixels are
    // looked at and more than 88 must differ.
    for (int x = c.left + 4; x < c.outW - c.right - 4; ++x)
        differing += std::abs(p.Y(x, c.outH / 2) - c.y) > 20;
    EXPECT_GT(differing, (c.outW - c.left - c.right) / 2);
}

INSTANTIATE_TEST_SUITE_P(AspectKeeping, PadBands,
    testing::Values(PadCase{"letterbox", 640, 480, "h263", "176x144", 176, 144, 6, 6, 0, 0, nullptr, 16, 128, 128},
        PadCase{"pillarbox", 720, 576, "xvid", "320X240", 320, 240, 0, 0, 10, 10, nullptr, 16, 128, 128},
        PadCase{"red_bands", 640, 480, "h263", "176x144", 176, 144, 6, 6, 0, 0, "FF0000", 76, 85, 255}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- stopping

// Stops once half a second of output exists.
int StopAfterHalfSecond(ProgressRecord* record, void* stop)
{
    // The upper bound leaves out huge time values, which would otherwise count as half a second
    // reached and stop the run too early. The context pointer must be a StopRequest.
    if (record->time_seconds >= 0.5 && record->time_seconds < 1e9)
        static_cast<StopRequest*>(stop)->Request();
    return 0;
}

TEST(EngineStop, StopFromProgressCallbackLeavesCompleteShorterFile)
{
    const std::string src = MakeClip("stop.avi", AviSpec(160, 120, 4));
    const std::string out = Out("stopped.3gp");
    StopRequest stop;
    EngineHost host;
    // The same StopRequest is given twice: as the callback's context, where the request is made,
    // and as the host's stop object, through which the engine learns of it.
    host.progress = &StopAfterHalfSecond;
    host.progress_context = &stop;
    host.stop = &stop;
    // Reading at the input's own rate makes the reports come while the file is converting.
    const EngineRun run =
        RunEngine({"-re", "-i", src, "-s", "176x144", "-r", "15", "-acodec", "amr_nb", "-y", out}, host);
    // A stop is told apart from a finished run by the result 1 instead of 2, while the file must
    // still be complete enough to read.
    EXPECT_EQ(run.result, 1) << run.log;
    EXPECT_NE(run.log.find("Received signal 1: terminating."), std::string::npos);
    const MediaSummary m = ReadMediaInfo(out);
    ASSERT_TRUE(m.readable);
    EXPECT_EQ(m.videoTracks, 1);
    EXPECT_GT(m.frameCount, 0);
    EXPECT_GT(m.durationMs, 0);
    // The source lasts 4 s and the stop comes at about 0.5 s, so 3 s leaves room for delay yet
    // still proves that the run was cut short.
    EXPECT_LT(m.durationMs, 3000);
    // A stop belongs to the run it ended: the next run goes to its end.
    EXPECT_EQ(RunEngine({"-i", src, "-s", "176x144", "-t", "1", "-acodec", "amr_nb", "-y", out}).result, 2);
}

// A signal to the console program (Ctrl+C, a polite end, the terminal closing) stops the run
// with a finished, readable file, status 2 and a message that names the signal.
class EngineStopSignal : public testing::TestWithParam<int> {};

TEST_P(EngineStopSignal, StopsConsoleProgramWithReadableOutput)
{
    const int signalNumber = GetParam();
    const std::string tag = std::to_string(signalNumber);
    const std::string src = MakeClip("stop.avi", AviSpec(160, 120, 4));
    const std::string out = Out("interrupted_" + tag + ".3gp");
    test::EngineChildOptions options;
    options.signalToSend = signalNumber;
    // Signalled once pictures are coded, which the status line on a terminal tells: the packets
    // read can all still be held by the decoders' threads, and a stop then leaves no picture.
    options.onTerminal = true;
    options.sendSignalWhen = [](const std::string& output) { return test::StatusShowsPicturesCoded(output); };
    const test::EngineChildResult run = test::RunEngineChild(
        {"-re", "-i", src, "-s", "176x144", "-acodec", "amr_nb", "-y", out}, options);
    ASSERT_TRUE(run.signalSent) << run.err;
    ASSERT_EQ(run.killedBy, 0) << "ended by signal " << run.killedBy;
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("Received signal " + tag + ": terminating."), std::string::npos) << run.err;
    const MediaSummary m = ReadMediaInfo(out);
    ASSERT_TRUE(m.readable);
    EXPECT_GT(m.frameCount, 0);
    EXPECT_LT(m.durationMs, 3500);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EngineStopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP), [](const testing::TestParamInfo<int>& param) {
        return std::string(param.param == SIGINT ? "interrupt" : param.param == SIGTERM ? "terminate" : "hang_up");
    });

// Without "-y" an existing output is replaced only when the user says so on a terminal; with
// nobody to ask, it is kept and the message says how to replace it.
struct OverwriteCase {
    const char* name;
    // Chooses the runner: true puts the child on a pseudo-terminal, false gives it `typed` as
    // redirected standard input.
    bool terminal;
    const char* typed;
    bool yes;  // "-y" given
    int status;
    bool replaced;
    // Text that must appear in what the child wrote to the terminal or to standard error.
    const char* says;
};

// GoogleTest finds this by the argument's namespace and prints the row's name instead of the bytes
// of the struct, so it has to stay in the same namespace as OverwriteCase.
void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

class EngineOverwrite : public testing::TestWithParam<OverwriteCase> {};

TEST_P(EngineOverwrite, AnExistingOutputIsReplacedOnlyWhenAllowed)
{
    const OverwriteCase& c = GetParam();
    const std::string src = MakeClip("overwrite.avi", AviSpec(160, 120, 0.5));
    const std::string out = Out(std::string("existing_") + c.name + ".3gp");
    {
        // The inner block closes the stream, so the text is on disk before the child looks at the
        // file.
        std::ofstream earlier(out, std::ios::binary);
        earlier << "earlier file";
    }
    std::vector<std::string> args = {"-i", src, "-s", "176x144", "-acodec", "amr_nb"};
    if (c.yes)
        args.push_back("-y");
    args.push_back(out);
    const test::EngineProcessResult run =
        c.terminal ? test::RunEngineProgramOnTerminal(args, c.typed) : test::RunEngineProgramWithInput(args, c.typed);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    // Any change of content counts as replaced; a kept file must still hold exactly the earlier
    // text.
    EXPECT_EQ(FileBytes(out) != "earlier file", c.replaced) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
}

// The piped_yes row shows that a "y" on redirected input is not taken as consent: the result is
// the same as for "n". With the flag the conversion goes straight to its stream mapping.
INSTANTIATE_TEST_SUITE_P(Answers, EngineOverwrite,
    testing::Values(OverwriteCase{"no_on_terminal", true, "n\n", false, 1, false, "Not overwriting"},
        OverwriteCase{"yes_on_terminal", true, "y\n", false, 0, true, "Overwrite ? [y/N]"},
        OverwriteCase{"piped_yes", false, "y\n", false, 1, false, "give -y to overwrite"},
        OverwriteCase{"piped_no", false, "n\n", false, 1, false, "give -y to overwrite"},
        OverwriteCase{"flag_y", false, "", true, 0, true, "Stream mapping:"}),
    [](const testing::TestParamInfo<OverwriteCase>& param) { return std::string(param.param.name); });

// ---- bad inputs

struct BadInput {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything. `good` is a
    // sound clip to damage and `path` the file to create.
    int (*make)(const std::string& good, const std::string& path);  // 0 on success
    // Selects the expectations: true asks for exit status 1 and the error messages, false for exit
    // status 0 and a readable output.
    bool nothingToConvert;                                          // the engine cannot open it at all
};

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, EndWithMessageAndStatusNeverASignalAndLeaveSourceAlone)
{
    const BadInput& c = GetParam();
    const std::string good = MakeClip("bad_source.avi", AviSpec(320, 240, 2));
    const std::string bad = TestFolder() + "/bad_" + c.name + ".avi";
    ASSERT_EQ(c.make(good, bad), 0);
    // Taken before the run, so that the later comparison shows the engine did not write to its
    // input.
    const std::string before = FileBytes(bad);
    const std::string out = Out(std::string("bad_") + c.name + ".3gp");
    const EngineProcessResult r = RunEngineProgram({"-i", bad, "-s", "176x144", "-acodec", "amr_nb", "-y", out});
    // The runner leaves -1 unless the child exited by itself, so this catches a crash by signal.
    ASSERT_NE(r.exitStatus, -1) << "the engine died: " << r.err;
    // AddressSanitizer by default ends the program with an ordinary nonzero exit rather than a
    // signal, so the check above would not notice its report.
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(FileBytes(bad), before);
    if (c.nothingToConvert) {
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.err.find("A>" + bad + ":"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("A>Must supply at least one input file"), std::string::npos) << r.err;
    } else {
        // What can be decoded is converted; the damage is reported, the output readable.
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(ReadMediaInfo(out).readable);
    }
    // The same process converts a good file after a bad one.
    RunEngine({"-i", bad, "-s", "176x144", "-acodec", "amr_nb", "-y", out});
    EXPECT_EQ(RunEngine({"-i", good, "-s", "176x144", "-t", "1", "-acodec", "amr_nb", "-y", out}).result, 2);
}

// Empty and random files hold nothing to open, while the halved copy and the one with junk in its
// middle still have parts that can be converted.
INSTANTIATE_TEST_SUITE_P(Damaged, BadInputs,
    testing::Values(
        BadInput{"zero_bytes", [](const std::string&, const std::string& p) { return std::ofstream(p) ? 0 : 1; }, true},
        BadInput{"random_bytes",
            [](const std::string&, const std::string& p) { return writeRandomFile(p, 50000) ? 0 : 1; }, true},
        BadInput{"cut_in_half",
            [](const std::string& g, const std::string& p) { return writeTruncatedCopy(g, p, 0.5) ? 0 : 1; }, false},
        BadInput{"junk_in_middle",
            [](const std::string& g, const std::string& p) { return writeJunkMiddleCopy(g, p) ? 0 : 1; }, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Inputs that are not files: a named pipe would block the engine in its opening until someone
// writes to it (signals could not stop it), a device may never end, a socket cannot be read so.
// Each is refused at once by name.
struct SpecialInput {
    const char* name;
    std::string (*make)(const std::string& folder);  // the path; empty on failure
    const char* kind;
};

class SpecialInputs : public testing::TestWithParam<SpecialInput> {};

TEST_P(SpecialInputs, AreRefusedAtOnceByName)
{
    const SpecialInput& c = GetParam();
    const std::string path = c.make(TestFolder());
    ASSERT_FALSE(path.empty());
    const EngineProcessResult r = RunEngineProgram({"-i", path, "-s", "176x144", "-acodec", "amr_nb", "-y", Out(std::string("special_") + c.name + ".3gp")});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("A>" + path + ": " + c.kind + ", not a file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Out(std::string("special_") + c.name + ".3gp")));
}

INSTANTIATE_TEST_SUITE_P(NotFiles, SpecialInputs,
    testing::Values(SpecialInput{"named_pipe",
                        [](const std::string& folder) {
                            const std::string path = folder + "/pipe.avi";
                            return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
                        },
                        "a named pipe"},
        SpecialInput{"device", [](const std::string&) { return std::string("/dev/zero"); }, "a device"},
        SpecialInput{"socket",
            [](const std::string& folder) {
                const std::string path = folder + "/socket.avi";
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
                const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                return bound ? path : std::string();  // the socket stays open for the test's run
            },
            "a socket"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// An output named by a symbolic link: the new file goes where the link points, the link stays.
TEST(EngineFiles, AnOutputThatIsALinkReplacesTheFileItPointsTo)
{
    const std::string src = MakeClip("link_source.avi", AviSpec(160, 120, 1));
    const std::string target = Out("link_target.3gp");
    const std::string link = Out("link_output.3gp");
    { std::ofstream(target) << "the earlier file"; }
    fs::remove(link);
    fs::create_symlink("link_target.3gp", link);
    const EngineRun run = RunEngine({"-i", src, "-s", "176x144", "-acodec", "amr_nb", "-y", link});
    ASSERT_EQ(run.result, 2) << run.log;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "link_target.3gp");
    EXPECT_TRUE(ReadMediaInfo(target).readable) << "the link's target holds the new file";
    for (const auto& entry : fs::directory_iterator(TestFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".velmora-partial-"), std::string::npos) << entry.path();
}

// A path just under the system's limit: the hidden name the file is written under fits too.
TEST(EngineFiles, AnOutputPathNearTheSystemsLimitIsWritten)
{
    const std::string src = MakeClip("long_source.avi", AviSpec(160, 120, 1));
    const std::string name = "an_output_with_a_name_of_some_length.3gp";
    std::string folder = TestFolder() + "/long";
    while (folder.size() + 1 + 200 + 1 + name.size() < PATH_MAX - 12)
        folder += "/" + std::string(200, 'd');
    folder += "/" + std::string(PATH_MAX - 12 - folder.size() - 2 - name.size(), 'e');
    fs::create_directories(folder);
    const std::string out = folder + "/" + name;
    ASSERT_GT(out.size(), static_cast<size_t>(PATH_MAX - 16));
    ASSERT_LT(out.size(), static_cast<size_t>(PATH_MAX));
    const EngineRun run = RunEngine({"-i", src, "-s", "176x144", "-acodec", "amr_nb", "-y", out});
    ASSERT_EQ(run.result, 2) << run.log;
    EXPECT_TRUE(ReadMediaInfo(out).readable);
    fs::remove_all(TestFolder() + "/long");
}

TEST(EngineFiles, OutputNamingTheInputIsRefusedAndTheSourceKept)
{
    const std::string src = MakeClip("same.avi", AviSpec(160, 120, 1));
    const std::string before = FileBytes(src);
    const EngineRun run = RunEngine({"-i", src, "-y", src});
    // Even with "-y" the run ends with 0, the result for a refusal, and the byte comparison below
    // proves that the source was not cut to nothing on the way.
    EXPECT_EQ(run.result, 0);
    EXPECT_NE(run.log.find("is also an input file"), std::string::npos) << run.log;
    EXPECT_EQ(FileBytes(src), before);
}

TEST(EngineFiles, SourceScriptNamingAFileOpensThatFile)
{
    // The script the front end writes: its own name, in this process's private folder.
    const std::string src = MakeClip("script_target.avi", AviSpec(160, 120, 1));
    // The first job's name, and the names of jobs that run beside it.
    for (const char* name : {"vlmpsp.avs", "vlmpsp-1.avs", "vlmpsp-12.avs"}) {
        SCOPED_TRACE(name);
        const std::string script = PrivateTempFolder() + name;
        ASSERT_TRUE(WritePrivateFile(script, src));
        const std::string out = Out("from_script.3gp");
        ASSERT_EQ(RunEngine({"-i", script, "-s", "176x144", "-acodec", "amr_nb", "-y", out}).result, 2);
        EXPECT_EQ(ReadMediaInfo(out).videoTracks, 1);
    }
    // Names only like them are files like any other: a one-line text is no film.
    for (const char* name : {"vlmpsp-01.avs", "vlmpsp-.avs", "vlmpsp-1x.avs"}) {
        SCOPED_TRACE(name);
        const std::string script = PrivateTempFolder() + name;
        ASSERT_TRUE(WritePrivateFile(script, src));
        EXPECT_EQ(RunEngine({"-i", script, "-s", "176x144", "-acodec", "amr_nb", "-y", Out("not_a_script.3gp")}).result,
            0);
    }
}

// ---- limits

struct LimitCase {
    const char* name;
    // Placed after the common options and before the output name, so that they apply to that
    // output.
    std::vector<std::string> options;
    int frames;            // expected frame count, -1: not checked
    double maxDurationMs;  // output not longer than this
    long maxBytes;         // output not larger than this (0: not checked)
};

class Limits : public testing::TestWithParam<LimitCase> {};

// A limit ends the file where it says whatever the number of CPUs the engine may use: the
// decoders' frame threads hold pictures back while the sound beside them is read, and those
// count against the limit as on one thread. The file is the one a single CPU writes.
TEST_P(Limits, EndTheConversionEarlyWithACompleteFileAtEveryCpuCount)
{
    const LimitCase& c = GetParam();
    const std::string src = MakeClip("limits.avi", AviSpec(320, 240, 3));
    std::string oneCpu;
    for (const char* cpus : {"1", "2", "4", "16"}) {
        SCOPED_TRACE(std::string("VELMORA_CPUS=") + cpus);
        const std::string out = Out(std::string("limit_") + c.name + "_" + cpus + ".3gp");
        std::vector<std::string> args = {"-i", src, "-s", "176x144", "-r", "25", "-b", "400", "-acodec", "amr_nb"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-y", out});
        setenv("VELMORA_CPUS", cpus, 1);
        const EngineRun run = RunEngine(args);
        unsetenv("VELMORA_CPUS");
        ASSERT_EQ(run.result, 2) << run.log;
        const MediaSummary m = ReadMediaInfo(out);
        ASSERT_TRUE(m.readable);
        if (c.frames >= 0) {
            EXPECT_EQ(m.frameCount, c.frames);
        }
        EXPECT_LE(m.durationMs, c.maxDurationMs);
        EXPECT_GT(m.durationMs, 0);
        // The sound ends with the last picture, within one AMR frame (20 ms).
        EXPECT_NEAR(m.audioDurationMs, m.videoDurationMs, 20);
        if (c.maxBytes) {
            EXPECT_LE(static_cast<long>(fs::file_size(out)), c.maxBytes);
        }
        if (oneCpu.empty())
            oneCpu = FileBytes(out);
        else
            EXPECT_TRUE(FileBytes(out) == oneCpu) << "the file differs from the one a single CPU writes";
    }
}

INSTANTIATE_TEST_SUITE_P(Options, Limits,
    testing::Values(LimitCase{"vframes", {"-vframes", "10"}, 10, 420, 0},
        LimitCase{"recording_time", {"-t", "1.2"}, 30, 1250, 0},
        // The limit is checked between packets: the file ends a little past it.
        LimitCase{"file_size", {"-fs", "30"}, -1, 2900, 30 * 1024 + 20000}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- threads

struct ThreadCase {
    const char* name;
    bool oneThread;    // VELMORA_ONE_THREAD=1
    const char* cpus;  // VELMORA_CPUS
    int hostCpus;      // the host's share (EngineHost::cpus), 0: none
    int width;         // of the source's pictures
    int height;
    int threads;  // the conversion's threads, the caller's included
};

class ThreadCount : public testing::TestWithParam<ThreadCase> {};

int ThreadsOfThisProcess()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A conversion starts the threads its CPUs can run and its pictures make worth their hand-overs,
// and no more: a worker fewer than the CPUs, two on small pictures; the decoder's frame threads
// for what is left beyond two CPUs, one per 150,000 source pixels.
TEST_P(ThreadCount, FollowsTheCpusAndThePictureSize)
{
    const ThreadCase& c = GetParam();
    const std::string src = MakeClip("threads_" + std::to_string(c.width) + ".avi", AviSpec(c.width, c.height, 1));
    const int before = ThreadsOfThisProcess();
    int most = 0;
    EngineHost host;
    host.pump = [](void* seen) {
        int& m = *static_cast<int*>(seen);
        m = std::max(m, ThreadsOfThisProcess());
    };
    host.pump_context = &most;
    host.cpus = c.hostCpus;
    if (c.oneThread)
        setenv("VELMORA_ONE_THREAD", "1", 1);
    setenv("VELMORA_CPUS", c.cpus, 1);
    const EngineRun run = RunEngine(
        {"-i", src, "-s", "176x144", "-acodec", "amr_nb", "-y", Out(std::string("threads_") + c.name + ".3gp")}, host);
    unsetenv("VELMORA_ONE_THREAD");
    unsetenv("VELMORA_CPUS");
    ASSERT_EQ(run.result, 2) << run.log;
    EXPECT_EQ(most - before + 1, c.threads);
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "threads outlived the conversion";
}

INSTANTIATE_TEST_SUITE_P(Cpus, ThreadCount,
    testing::Values(ThreadCase{"one_thread_asked", true, "16", 0, 1280, 720, 1},
        ThreadCase{"one_cpu", false, "1", 0, 320, 240, 1}, ThreadCase{"two_cpus", false, "2", 0, 320, 240, 2},
        ThreadCase{"four_cpus_small_pictures", false, "4", 0, 320, 240, 3},
        ThreadCase{"sixteen_cpus_small_pictures", false, "16", 0, 320, 240, 3},
        // 921,600 pixels: six frame threads (two threads each), three workers.
        ThreadCase{"four_cpus_720p", false, "4", 0, 1280, 720, 6},
        ThreadCase{"sixteen_cpus_720p", false, "16", 0, 1280, 720, 10},
        ThreadCase{"host_gives_three_of_sixteen", false, "16", 3, 1280, 720, 3},
        ThreadCase{"host_share_above_the_cpus", false, "2", 8, 1280, 720, 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- progress record

// A host that keeps every progress record in `records`.
EngineHost Collecting(std::vector<ProgressRecord>& records)
{
    EngineHost host;
    host.progress = [](ProgressRecord* record, void* kept) {
        static_cast<std::vector<ProgressRecord>*>(kept)->push_back(*record);
        return 0;
    };
    host.progress_context = &records;
    return host;
}

// Packets in the whole file, as the libraries demux it.
int64_t PacketsInFile(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    // Ownership passes to the handle right after a successful open. When opening fails, the
    // library has already freed the context, so the early return has nothing to release.
    InputFilePtr file(raw);
    PacketPtr packet(av_packet_alloc());
    int64_t count = 0;
    while (av_read_frame(file.get(), packet.get()) >= 0) {
        ++count;
        // av_read_frame hands out a new reference each time, so the packet is released before it
        // is filled again.
        av_packet_unref(packet.get());
    }
    return count;
}

TEST(EngineProgress, ATrimNearTheEndSeeksInsteadOfReadingTheWholeFile)
{
    const std::string src = MakeClip("long_for_seek.avi", AviSpec(160, 120, 40));
    const int64_t total = PacketsInFile(src);
    // Makes sure the clip has enough packets for the one-fifth bound below to mean something, and
    // also catches the -1 of a failed count.
    ASSERT_GT(total, 1000);
    std::vector<ProgressRecord> records;
    const std::string out = Out("seek_tail.3gp");
    // "-ss" stands before "-i", which makes it an option of the input, so the engine can seek
    // there before it reads.
    const EngineRun run = RunEngine(
        {"-ss", "38", "-i", src, "-t", "2", "-s", "176x144", "-acodec", "amr_nb", "-y", out}, Collecting(records));
    ASSERT_EQ(run.result, 2) << run.log;
    ASSERT_FALSE(records.empty());
    // The last two seconds and a little before them, never the 38 s that precede them.
    const int64_t read = records.back().packets_read;
    EXPECT_GT(read, 0);
    // Two of 40 s are about a twentieth of the packets. A fifth leaves room for starting at an
    // earlier key frame, while reading from the beginning would far exceed it.
    EXPECT_LT(read, total / 5) << "read " << read << " of " << total << " packets";
    // Time is counted from the trim point, so the last record says 2 s and not 40.
    EXPECT_NEAR(records.back().time_seconds, 2.0, 0.15);
}

TEST(EngineProgress, FinalRecordMatchesTheFileWritten)
{
    const std::string src = MakeClip("progress.avi", AviSpec(160, 120, 2));
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        bool video;
    } cases[] = {{"with_video", {}, true}, {"audio_only", {"-vn"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProgressRecord> records;
        const std::string out = Out(std::string("progress_") + c.name + ".3gp");
        std::vector<std::string> args = {"-i", src, "-s", "176x144", "-r", "15", "-acodec", "amr_nb"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.insert(args.end(), {"-y", out});
        const EngineRun run = RunEngine(args, Collecting(records));
        ASSERT_EQ(run.result, 2) << run.log;
        ASSERT_FALSE(records.empty());
        const ProgressRecord& last = records.back();
        const std::string text = last.report_text;
        // Whole kilobytes, rounded down on both sides: a file of 10000 bytes is reported as 9.
        EXPECT_EQ(last.size_kb, static_cast<int64_t>(fs::file_size(out) / 1024));
        EXPECT_NEAR(last.time_seconds, 2.0, 0.15);
        EXPECT_NE(text.find("size="), std::string::npos) << text;
        EXPECT_NE(text.find("bitrate="), std::string::npos) << text;
        if (c.video) {
            EXPECT_EQ(last.frames_out, ReadMediaInfo(out).frameCount);
            // A search from the end limited to position 0 matches only at the start, so the report
            // has to begin with the frame count.
            EXPECT_EQ(text.rfind("frame=", 0), 0u) << text;
            EXPECT_NE(text.find(" L"), std::string::npos) << text;
        } else {
            // With "-vn" there is no video to count, so the frame field must be absent rather than
            // zero.
            EXPECT_EQ(text.find("frame="), std::string::npos) << text;
        }
        EXPECT_NE(run.log.find("muxing overhead"), std::string::npos);
    }
}

TEST(EngineProgress, ConsoleRewritesItsStatusLineOnATerminalOnly)
{
    const std::string src = MakeClip("status.avi", AviSpec(160, 120, 2));
    const std::vector<std::string> args = {"-i", src, "-s", "176x144", "-acodec", "amr_nb", "-y", Out("status.3gp")};

    const EngineProcessResult terminal = RunEngineProgramOnTerminal(args);
    ASSERT_EQ(terminal.exitStatus, 0) << terminal.err;
    // Each status line ends by returning the cursor, so the next one overwrites it.
    std::vector<std::string> statusLines;
    // Four spaces before the return are what marks a status line. A bare return is not enough, as
    // a terminal by default also puts one before each line feed.
    for (size_t end = terminal.err.find("    \r"); end != std::string::npos;
         end = terminal.err.find("    \r", end + 1)) {
        const size_t begin = terminal.err.rfind('\n', end);
        // Takes the text after the last line feed up to the first padding space. With a line feed
        // at 9 and a match at 50 that is 41 characters from 10. Without one, the unsigned
        // difference wraps to end + 1, which is right for a start at 0. Status lines are not
        // separated by line feeds, so a later entry also holds the earlier ones.
        statusLines.push_back(terminal.err.substr(begin == std::string::npos ? 0 : begin + 1, end - begin));
    }
    ASSERT_FALSE(statusLines.empty()) << terminal.err;
    const std::string& last = statusLines.back();
    EXPECT_NE(last.find("frame="), std::string::npos) << last;
    EXPECT_NE(last.find(" L"), std::string::npos) << "the last line is the final report: " << last;
    EXPECT_NE(last.find("bitrate="), std::string::npos) << last;

    // Written to a file or a pipe, the same run leaves no status lines in the log.
    const EngineProcessResult logged = RunEngineProgram(args);
    ASSERT_EQ(logged.exitStatus, 0) << logged.err;
    EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;
    EXPECT_EQ(logged.err.find("frame="), std::string::npos) << logged.err;
}

// ---- two-pass statistics, target presets, changing audio

TEST(EngineFeatures, TwoPassRunWritesFirstPassStatisticsAndTheFinishedFile)
{
    const std::string src = MakeClip("twopass.avi", AviSpec(160, 120, 1));
    ConversionJob job;
    job.SetSourcePath(src.c_str());
    const std::string out = Out("twopass.3gp");
    job.SetOutputPath(out.c_str());
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "h263");
    job.SetFrameSize(176, 144);
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    job.m_dEndTime = 1;
    job.m_bTwoPass = true;
    const std::string log = job.TwoPassLogPrefix() + "-0.log";
    fs::remove(log);
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 2) << err;
    EXPECT_GT(FileBytes(log).size(), 100u);
    EXPECT_EQ(ReadMediaInfo(out).videoFormat, "H.263");
    // A second pass reads those statistics back.
    const std::string second = Out("twopass_second.3gp");
    const EngineRun run = RunEngine({"-i", src, "-pass", "2", "-passlogfile", job.TwoPassLogPrefix(), "-r",
        "29.970000", "-s", "176x144", "-t", "1", "-acodec", "amr_nb", "-y", second});
    EXPECT_EQ(run.result, 2) << run.log;
    EXPECT_EQ(ReadMediaInfo(second).frameCount, ReadMediaInfo(out).frameCount);
    // Without the statistics the second pass cannot run, and says why.
    const EngineRun missing = RunEngine({"-i", src, "-pass", "2", "-passlogfile", Out("nowhere/x"), "-y", second});
    EXPECT_EQ(missing.result, 0);
    EXPECT_NE(missing.log.find("x-0.log: No such file or directory"), std::string::npos) << missing.log;
}

TEST(EngineFeatures, VcdTargetWritesMpegProgramStreamOfItsNorm)
{
    const std::string src = MakeClip("target.avi", AviSpec(320, 240, 1));
    const std::string out = Out("target.mpg");
    // No size, rate or format is given, so the values checked below have to come from the target:
    // the 320x240 source becomes 352x288 at 25 frames a second.
    const EngineRun run = RunEngine({"-i", src, "-target", "pal-vcd", "-y", out});
    ASSERT_EQ(run.result, 2) << run.log;
    const MediaSummary m = ReadMediaInfo(out);
    EXPECT_EQ(m.format, "MPEG-PS");
    EXPECT_EQ(m.width, 352);
    EXPECT_EQ(m.height, 288);
    EXPECT_NEAR(m.frameRate, 25, 0.01);
    EXPECT_EQ(m.sampleRate, 44100);
}

TEST(EngineFeatures, AudioFormatChangeMidStreamKeepsEncoderFormat)
{
    ClipSpec first;
    first.container = "mp3";
    first.videoCodec = "";
    first.audioCodec = "libmp3lame";
    first.durationSec = 1;
    // A copy of the first spec, so the two clips differ only in sample rate and channels and can
    // be joined as one stream.
    ClipSpec second = first;
    second.sampleRate = 22050;
    second.channels = 1;
    const std::string a = MakeClip("first.mp3", first), b = MakeClip("second.mp3", second);
    const std::string joined = Out("joined.mp3");
    // MP3 frames follow one another without an index, so two files joined byte by byte still
    // decode. The unnamed stream is closed at the end of the statement, before the engine opens
    // the file.
    std::ofstream(joined, std::ios::binary) << FileBytes(a) << FileBytes(b);
    const std::string out = Out("joined.3gp");
    const EngineRun run = RunEngine({"-i", joined, "-acodec", "amr_nb", "-y", out});
    ASSERT_EQ(run.result, 2) << run.log;
    EXPECT_NE(run.log.find("Changed audio rate : sample_rate:22050  channels:1"), std::string::npos) << run.log;
    const MediaSummary m = ReadMediaInfo(out);
    EXPECT_EQ(m.sampleRate, 8000);
    EXPECT_EQ(m.channels, 1);
    // One second from each half. Samples of the second half converted as if they still had the
    // first format would give a different length.
    EXPECT_NEAR(m.audioDurationMs, 2000, 150);
}

TEST(EngineFeatures, AudioStartingLateGetsSilenceWithAudioSync)
{
    ClipSpec video = AviSpec(160, 120, 2);
    video.audioCodec = "";
    ClipSpec audio = AviSpec(160, 120, 1);
    audio.videoCodec = "";
    const std::string v = MakeClip("late_video.avi", video), a = MakeClip("late_audio.avi", audio);
    const std::string out = Out("late_audio.3gp");
    // The audio file's timestamps are moved half a second later.
    const EngineRun run = RunEngine({"-v", "3", "-i", v, "-itsoffset", "0.5", "-i", a, "-async", "1", "-s", "176x144",
        "-acodec", "amr_nb", "-y", out});
    ASSERT_EQ(run.result, 2) << run.log;
    // Half a second at the encoder's 8000 Hz is 0.5 * 8000 = 4000 samples.
    EXPECT_NE(run.log.find("adding 4000 audio samples of silence"), std::string::npos) << run.log;
    const MediaSummary m = ReadMediaInfo(out);
    // The 500 ms of silence and the 1000 ms of sound add up to 1500, while the video keeps its
    // full 2000.
    EXPECT_NEAR(m.audioDurationMs, 1500, 100);
    EXPECT_NEAR(m.videoDurationMs, 2000, 100);
}

TEST(EngineFeatures, StreamCopyKeepsEveryPacket)
{
    const std::string src = MakeClip("copy.mp4", presetClip(ClipKind::Mp4));
    const std::string out = Out("copied.3gp");
    // Nothing is decoded or encoded, so formats and frame count must come out equal to the source
    // even though the container changes.
    const EngineRun run = RunEngine({"-i", src, "-vcodec", "copy", "-acodec", "copy", "-y", out});
    ASSERT_EQ(run.result, 2) << run.log;
    const MediaSummary in = ReadMediaInfo(src), m = ReadMediaInfo(out);
    EXPECT_EQ(m.videoFormat, in.videoFormat);
    EXPECT_EQ(m.frameCount, in.frameCount);
    EXPECT_EQ(m.audioFormat, in.audioFormat);
    EXPECT_NEAR(m.durationMs, in.durationMs, 50);
}

TEST(EngineFeatures, VideoStatisticsFileDescribesEveryEncodedFrame)
{
    const std::string src = MakeClip("vstats.avi", AviSpec(160, 120, 1));
    const fs::path folder = fs::path(TestFolder()) / "vstats";
    fs::create_directories(folder);
    // Looks the file up by its prefix, as the rest of the name is not fixed here, and returns an
    // empty string while there is none.
    auto statsFile = [&folder] {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("vstats_", 0) == 0)
                return entry.path().string();
        return std::string();
    };
    // The file stays open for the whole process: a repeated test reads only what it added.
    const size_t before = statsFile().empty() ? 0 : FileBytes(statsFile()).size();
    const fs::path previous = fs::current_path();
    fs::current_path(folder);  // the statistics file is created in the working folder
    const EngineRun run = RunEngine({"-i", src, "-vstats", "-psnr", "-s", "176x144", "-an", "-y", "stats.3gp"});
    // The working folder belongs to the whole process, so it is restored before the first ASSERT,
    // which would leave the test on failure and strand later tests in this folder.
    fs::current_path(previous);
    ASSERT_EQ(run.result, 2) << run.log;
    ASSERT_FALSE(statsFile().empty());
    // Drops what was there before the run, so the first line left is this run's frame 1.
    const std::string stats = FileBytes(statsFile()).substr(before);
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.rfind("frame=     1 q= ", 0), 0u) << stats;
    EXPECT_NE(stats.find("PSNR= "), std::string::npos);
    EXPECT_NE(stats.find("type= I"), std::string::npos);
    EXPECT_NE(stats.find("type= P"), std::string::npos);
    const int lines = static_cast<int>(std::count(stats.begin(), stats.end(), '\n'));
    // One line for each frame: the count of line feeds must equal the number of frames in the file
    // written.
    EXPECT_EQ(lines, ReadMediaInfo((folder / "stats.3gp").string()).frameCount);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// A host can take a conversion's messages for itself: two conversions at once each get only
// their own, nothing of theirs reaches standard error, and "-v" filters every message.
struct CollectedMessages {
    std::mutex mutex;
    std::string text;
    std::vector<int> levels;
};

void CollectMessage(void* context, int level, const char* text)
{
    auto* collected = static_cast<CollectedMessages*>(context);
    std::lock_guard<std::mutex> lock(collected->mutex);
    collected->text += text;
    collected->levels.push_back(level);
}

TEST(EngineMessages, AHostTakesEachConversionsOwnAndVerbosityFiltersThemAll)
{
    const std::string sources[2] = {
        MakeClip("messages_a.avi", AviSpec(160, 120, 1)), MakeClip("messages_b.avi", AviSpec(176, 144, 1))};
    CollectedMessages collected[2];
    const auto convert = [&](int k, const char* verbosity) {
        EngineHost host;
        host.messages = &CollectMessage;
        host.messages_context = &collected[k];
        const std::string out = Out("messages_" + std::to_string(k) + ".3gp");
        std::vector<const char*> argv = {"velmora-engine", "-v", verbosity, "-i", sources[k].c_str(), "-r", "abc",
            "-s", "176x144", "-acodec", "amr_nb", "-y", out.c_str(), nullptr};
        EXPECT_EQ(EngineMain(static_cast<int>(argv.size()) - 1, argv.data(), host), kEngineDone);
    };
    testing::internal::CaptureStderr();
    std::thread first(convert, 0, "2");
    std::thread second(convert, 1, "2");
    first.join();
    second.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (int k = 0; k < 2; ++k) {
        const std::string& text = collected[k].text;
        EXPECT_NE(text.find("Input #0, avi, from '" + sources[k] + "'"), std::string::npos) << text;
        EXPECT_EQ(text.find(sources[1 - k]), std::string::npos) << "the other conversion's: " << text;
        EXPECT_NE(text.find("A>Incorrect frame rate\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Stream mapping:\n"), std::string::npos) << text;
    }

    // Quiet: the errors and the files' descriptions only.
    CollectedMessages& quiet = collected[0];
    quiet.text.clear();
    quiet.levels.clear();
    testing::internal::CaptureStderr();
    convert(0, "0");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(quiet.text.find("A>Incorrect frame rate\n"), std::string::npos) << quiet.text;
    EXPECT_NE(quiet.text.find("Input #0, avi"), std::string::npos) << quiet.text;
    EXPECT_EQ(quiet.text.find("Stream mapping:"), std::string::npos) << quiet.text;
}

}  // namespace
}  // namespace velmora::test
