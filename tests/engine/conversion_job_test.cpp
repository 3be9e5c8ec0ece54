// The conversion front end: the argument vector it hands the engine, the source script and the
// private folder it lives in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/job/conversion_job.h"
#include "engine/engine_main.h"
#include "base/private_temp_folder.h"
#include "engine/report/progress_record.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs conversion jobs inside a throwaway TMPDIR and checks the arguments, script, folders and
// host settings they produce. The fixture sets TMPDIR before a job starts, which makes the private
// folder's path predictable; TypicalSettings then fills the job, and RunAndCollect runs it and
// reads the argument list it leaves behind. Two subclasses override RunEngine to see what each run
// is handed: one records the arguments and carries on, the other keeps the host and skips the
// engine. ReadWhole gives an empty string for a file that can't be opened, so a missing script
// shows up as a mismatch.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ConversionJobTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("TMPDIR");
        // The text is copied because setenv below may invalidate the pointer from getenv. An unset
        // variable and an empty one both become an empty string, and TearDown unsets the variable
        // for both.
        m_previousTmp = previous != nullptr ? previous : "";
        // The process number keeps test programs running side by side out of each other's folders.
        m_tmp = fs::path(testing::TempDir()) / ("velmora_job_" + std::to_string(getpid()));
        fs::remove_all(m_tmp);
        fs::create_directories(m_tmp);
        setenv("TMPDIR", m_tmp.c_str(), 1);
        m_user = m_tmp.string() + "/velmora-" + std::to_string(getuid()) + "/";
        // For user 1000 and process 4242 this ends in "velmora-1000/4242/". The closing slash lets
        // tests append a file name directly.
        m_private = m_user + std::to_string(getpid()) + "/";
    }

    void TearDown() override
    {
        if (m_previousTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_previousTmp.c_str(), 1);
        fs::remove_all(m_tmp);
    }

    // Runs the job (the engine finds nothing it can convert here) and returns its arguments.
    std::vector<std::string> RunAndCollect(ConversionJob& job, int* result = nullptr)
    {
        testing::internal::CaptureStderr();
        const int engineResult = job.Run();
        testing::internal::GetCapturedStderr();
        if (result != nullptr)
            *result = engineResult;
        std::vector<std::string> arguments;
        EXPECT_EQ(job.m_args.At(0), nullptr);  // slot 0 stays reserved
        // Count includes the reserved slot, so entry k of the returned vector is slot k + 1 of the
        // job's list.
        for (int i = 1; i < job.m_args.Count(); ++i)
            arguments.push_back(job.m_args.At(i));
        return arguments;
    }

    // The range from 12.5 to 72.5 gives a length of 60 seconds. Bit rate, frame size, frame rate
    // and volume are left alone, so tests that don't set them see the job's defaults.
    static void TypicalSettings(ConversionJob& job)
    {
        job.SetSourcePath("/clips/holiday.avi");
        job.SetOutputPath("/nonexistent-velmora-folder/holiday.3gp");
        job.m_dStartTime = 12.5;
        job.m_dEndTime = 72.5;
        job.m_nSampleRate = 8000;
        job.m_nChannels = 1;
        job.m_nAudioBitrate = 12;
        std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", "h263");
    }

    fs::path m_tmp;
    std::string m_user;     // this user's folder
    std::string m_private;  // this process's folder inside it
    std::string m_previousTmp;
};

TEST_F(ConversionJobTest, TypicalSettingsGiveTheExactArgumentVector)
{
    ConversionJob job;
    TypicalSettings(job);
    int result = -1;
    const std::vector<std::string> arguments = RunAndCollect(job, &result);
    const std::string script = m_private + "vlmpsp.avs";
    // The start time appears twice, once before the input and once among the output options. "-t"
    // carries the length, 72.5 - 12.5 = 60.00, not the end time. The values 768, 320X240,
    // 29.970000 and 100 are defaults of the job.
    const std::vector<std::string> expected = {"-ss", "12.50", "-i", script, "-title", "holiday", "-bitexact",
        "-vcodec", "h263", "-b", "768", "-s", "320X240", "-r", "29.970000", "-vol", "100", "-acodec", "amr_nb", "-ar",
        "8000", "-ac", "1", "-ab", "12", "-ss", "12.50", "-t", "60.00", "/nonexistent-velmora-folder/holiday.3gp"};
    EXPECT_EQ(arguments, expected);
    // The 30 arguments above plus the reserved slot.
    EXPECT_EQ(job.m_args.Count(), 31);
    EXPECT_EQ(result, kEngineNothingToDo);
    EXPECT_EQ(ReadWhole(script), "/clips/holiday.avi");
    EXPECT_FALSE(job.m_bUseSourceDirectly);
}

TEST_F(ConversionJobTest, Mpeg4AsksForXvidAndLetsTheExtensionChooseTheContainer)
{
    ConversionJob job;
    TypicalSettings(job);
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", "mpeg4");
    job.m_bFixAspect = true;
    const std::vector<std::string> arguments = RunAndCollect(job);
    ASSERT_GE(arguments.size(), 12u);
    // The first six entries are the start time, the input and the title, each with its option
    // name, so the codec settings begin at index 6.
    const std::vector<std::string> middle(arguments.begin() + 6, arguments.begin() + 12);
    EXPECT_EQ(middle, (std::vector<std::string>{"-bitexact", "-fixaspect", "-vcodec", "xvid", "-b", "768"}));
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-f"), 0);
}

// The engine refuses odd sizes, and H.263 beyond its standard sizes wants multiples of 4: the
// front end passes the nearest size the codec takes. A rate tolerance goes right after "-b".
TEST_F(ConversionJobTest, FrameSizeIsOneTheCodecTakesAndToleranceFollowsTheRate)
{
    struct Case {
        const char* codec;
        int width, height;
        const char* size;
    };
    // 177x143 goes to the standard size 176x144. 178 and 146 lie halfway between multiples of 4
    // and go up, to 180 and 148. MPEG-4 needs only even numbers, so 179x145 becomes 180x146. Zero
    // and negative sizes end at 128x96, and large ones are held to 800x600.
    const Case cases[] = {
        {"h263", 177, 143, "176X144"},
        {"h263", 178, 146, "180X148"},
        {"mpeg4", 179, 145, "180X146"},
        {"mpeg4", 0, -2, "128X96"},
        {"h263", 1000, 700, "800X600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ConversionJob job;
        TypicalSettings(job);
        std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", c.codec);
        job.SetFrameSize(c.width, c.height);
        const std::vector<std::string> arguments = RunAndCollect(job);
        const auto s = std::find(arguments.begin(), arguments.end(), "-s");
        // The next line reads the entry after "-s", so the test has to end here if the option is
        // missing.
        ASSERT_NE(s, arguments.end());
        EXPECT_EQ(*(s + 1), c.size);
        // No tolerance is set in these cases, so the option has to be left out altogether.
        EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-bt"), 0);
    }
    ConversionJob job;
    TypicalSettings(job);
    job.m_nVideoBitrate = 31;
    job.m_nVideoBitrateTolerance = 15;
    const std::vector<std::string> arguments = RunAndCollect(job);
    const auto b = std::find(arguments.begin(), arguments.end(), "-b");
    ASSERT_NE(b, arguments.end());
    EXPECT_EQ(std::vector<std::string>(b, b + 4), (std::vector<std::string>{"-b", "31", "-bt", "15"}));
}

TEST_F(ConversionJobTest, AudioBitrateIsSharedBetweenTheChannels)
{
    struct Case {
        int channels, total;
        const char* perChannel;
    };
    // The division drops the remainder: 64 over 3 channels gives 21. With 0 channels the total is
    // passed on whole, so nothing is divided by zero.
    for (const Case& c : {Case{2, 64, "32"}, Case{3, 64, "21"}, Case{1, 12, "12"}, Case{0, 64, "64"}}) {
        ConversionJob job;
        TypicalSettings(job);
        job.m_nChannels = c.channels;
        job.m_nAudioBitrate = c.total;
        const std::vector<std::string> arguments = RunAndCollect(job);
        const auto ab = std::find(arguments.begin(), arguments.end(), "-ab");
        ASSERT_NE(ab, arguments.end());
        EXPECT_EQ(*(ab + 1), c.perChannel) << c.channels << " channels";
    }
}

TEST_F(ConversionJobTest, MpegSourcesAreNamedDirectlyAndTheScriptIsWrittenAllTheSame)
{
    struct Case {
        const char* source;
        bool direct;
    };
    // The match ignores case and covers the whole path, so a folder called "MPEG stuff" makes even
    // an AVI inside it count as direct. The letters must stand together: "m-p-g" doesn't match.
    const Case cases[] = {
        {"/videos/CLIP.MPG", true},
        {"/videos/MPEG stuff/clip.avi", true},
        {"/videos/a.mpeg", true},
        {"/videos/holiday.avi", false},
        {"/videos/m-p-g.avi", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ConversionJob job;
        TypicalSettings(job);
        job.SetSourcePath(c.source);
        const std::vector<std::string> arguments = RunAndCollect(job);
        EXPECT_EQ(job.m_bUseSourceDirectly, c.direct);
        // Index 3 is the value of "-i": the source itself when it is used directly, otherwise the
        // script that names it.
        EXPECT_EQ(arguments.at(3), c.direct ? std::string(c.source) : m_private + "vlmpsp.avs");
        EXPECT_EQ(ReadWhole(m_private + "vlmpsp.avs"), c.source);
    }
}

// Notes every argument vector the job hands the engine, then runs the engine with it.
class RecordingJob : public ConversionJob {
public:
    std::vector<std::vector<std::string>> runs;

protected:
    // Called once for each pass. The texts are copied before the engine starts, because the job's
    // list differs from pass to pass.
    int RunEngine() override
    {
        std::vector<std::string> arguments;
        for (int i = 1; i < m_args.Count(); ++i)
            arguments.push_back(m_args.At(i));
        runs.push_back(arguments);
        return ConversionJob::RunEngine();
    }
};

TEST_F(ConversionJobTest, TwoPassRunsAStatisticsPassThenTheRealPass)
{
    test::ClipSpec clip;
    clip.durationSec = 0.4;
    const std::string source = (m_tmp / "holiday.avi").string();
    // A real clip is needed here: when the first pass fails, the job falls back to a single pass
    // and the second set of arguments looks different.
    ASSERT_EQ(test::makeClip(clip, source), 0);
    const std::string output = (m_tmp / "holiday.3gp").string();
    RecordingJob job;
    TypicalSettings(job);
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    // The typical start of 12.5 seconds would lie beyond the end of this 0.4 second clip.
    job.m_dStartTime = 0;
    job.m_dEndTime = 0.4;
    job.SetFrameSize(176, 144);
    job.m_bTwoPass = true;
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, kEngineDone) << log;
    ASSERT_EQ(job.runs.size(), 2u) << log;
    const std::string prefix = m_private + "vlm2pass";
    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        const std::vector<std::string>& arguments = job.runs[static_cast<size_t>(pass - 1)];
        ASSERT_GE(arguments.size(), 8u);
        // The pass options come right after the four entries for start time and input, at indexes
        // 4 to 7.
        EXPECT_EQ(std::vector<std::string>(arguments.begin() + 4, arguments.begin() + 8),
            (std::vector<std::string>{"-pass", std::to_string(pass), "-passlogfile", prefix}));
        // Apart from the pass and the output, both runs get the same arguments.
        EXPECT_EQ(std::vector<std::string>(arguments.begin() + 8, arguments.end() - 1),
            std::vector<std::string>(job.runs[0].begin() + 8, job.runs[0].end() - 1));
    }
    EXPECT_EQ(job.runs[0].back(), prefix + "-firstpass.3gp");
    EXPECT_EQ(job.runs[1].back(), output);
    // The first pass writes its picture file into the private folder under a name of its own, and
    // the job removes it afterwards. The statistics log stays behind.
    EXPECT_FALSE(fs::exists(prefix + "-firstpass.3gp"));
    EXPECT_TRUE(fs::exists(prefix + "-0.log"));
    EXPECT_TRUE(fs::exists(output));
}

TEST_F(ConversionJobTest, TwoPassThatCannotRunFallsBackToOnePassAndSaysSo)
{
    RecordingJob job;
    TypicalSettings(job);
    job.m_bTwoPass = true;
    testing::internal::CaptureStderr();
    job.Run();
    const std::string log = testing::internal::GetCapturedStderr();
    // Two runs here mean one failed statistics pass and one plain conversion. The second carries
    // no "-pass" at all and goes to the real output, so the failed pass leaves no trace in its
    // arguments.
    ASSERT_EQ(job.runs.size(), 2u) << log;
    EXPECT_EQ(job.runs[0].at(4), "-pass");
    EXPECT_EQ(std::count(job.runs[1].begin(), job.runs[1].end(), "-pass"), 0);
    EXPECT_EQ(job.runs[1].back(), "/nonexistent-velmora-folder/holiday.3gp");
    EXPECT_NE(log.find("Two-pass encoding did not succeed for '/nonexistent-velmora-folder/holiday.3gp'; the file is "
                       "made in one pass"),
        std::string::npos)
        << log;
}

TEST_F(ConversionJobTest, TitleIsTheFileNameWithoutItsExtension)
{
    struct Case {
        const char* source;
        const char* title;
    };
    // Only the last dot of the file name counts, so "x.tar.gz" keeps "x.tar". A dot in a folder
    // name is ignored, and a name without an extension gives an empty title rather than the whole
    // name.
    const Case cases[] = {
        {"/clips/holiday.avi", "holiday"},
        {"/clips/x.tar.gz", "x.tar"},
        {"/clips.d/noextension", ""},
        {"relative.wmv", "relative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ConversionJob job;
        TypicalSettings(job);
        job.SetSourcePath(c.source);
        const std::vector<std::string> arguments = RunAndCollect(job);
        // "-title" always has its own value, so "-bitexact" keeps its meaning.
        ASSERT_GE(arguments.size(), 7u);
        EXPECT_EQ(arguments[4], "-title");
        EXPECT_EQ(arguments[5], c.title);
        EXPECT_EQ(arguments[6], "-bitexact");
    }
}

TEST_F(ConversionJobTest, RangeAndMissingOutput)
{
    ConversionJob job;
    TypicalSettings(job);
    job.m_dEndTime = job.m_dStartTime;
    job.SetOutputPath("");
    int result = -1;
    const std::vector<std::string> arguments = RunAndCollect(job, &result);
    // One entry fewer than the usual 30, since an empty output path adds no argument. The equal
    // start and end still produce "-t" with a length of 0.00.
    ASSERT_EQ(arguments.size(), 29u);
    EXPECT_EQ(arguments[27], "-t");
    EXPECT_EQ(arguments[28], "0.00");
    EXPECT_EQ(result, kEngineNothingToDo);
}

// Records what the job hands the engine instead of running it.
struct HostRecordingJob : ConversionJob {
    int RunEngine() override
    {
        // This copies the host's pointers, not what they point to, so the test reads them while
        // the job is still alive.
        seen = m_host;
        return kEngineNothingToDo;
    }
    EngineHost seen;
};

TEST_F(ConversionJobTest, EachRunGetsTheJobsCallbackPumpThreadsAndStopRequest)
{
    HostRecordingJob job;
    TypicalSettings(job);
    // Both callbacks count in the same variable through their context pointers, so a total of 2
    // shows that each function arrived together with its context.
    int calls = 0;
    job.SetProgressCallback([](ProgressRecord*, void* context) { return ++*static_cast<int*>(context); }, &calls);
    job.SetMessagePump([](void* context) { ++*static_cast<int*>(context); }, &calls);
    job.SetDecoderThreads(3);
    job.Run();
    ASSERT_NE(job.seen.progress, nullptr);
    ASSERT_NE(job.seen.pump, nullptr);
    ProgressRecord record{};
    job.seen.progress(&record, job.seen.progress_context);
    job.seen.pump(job.seen.pump_context);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(job.seen.decoder_threads, 3);

    // Stop raises the request the run was given, and drops the arguments.
    ASSERT_NE(job.seen.stop, nullptr);
    // The flag has to be clear after the run, or the check after Stop would prove nothing.
    EXPECT_EQ(job.seen.stop->Flag(), 0);
    job.Stop();
    EXPECT_EQ(job.seen.stop->Flag(), 1);
    EXPECT_EQ(job.m_args.Count(), 1);
}

TEST_F(ConversionJobTest, PrivateFolderIsClosedToOthersAndNeverALink)
{
    // A loose folder of ours is closed.
    fs::create_directories(m_user);
    // The mode is set separately because the umask may have narrowed it when the folder was
    // created.
    chmod(m_user.c_str(), 0777);
    EXPECT_EQ(PrivateTempFolder(), m_private);
    struct stat info = {};
    for (const std::string& folder : {m_user, m_private}) {
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }

    // A link planted at the usual name is not followed: another private folder serves.
    fs::remove_all(m_user);
    const fs::path elsewhere = m_tmp / "elsewhere";
    fs::create_directories(elsewhere);
    // The trailing slash is cut off, since the link has to take the place of the folder's own
    // name.
    fs::create_directory_symlink(elsewhere, m_user.substr(0, m_user.size() - 1));
    ConversionJob job;
    TypicalSettings(job);
    const std::vector<std::string> arguments = RunAndCollect(job);
    const std::string script = arguments.at(3);
    // rfind with position 0 returns 0 only when the script's path starts with m_user, so any other
    // result means the usual folder was passed over.
    EXPECT_NE(script.rfind(m_user, 0), 0u);
    EXPECT_EQ(fs::path(script).filename(), "vlmpsp.avs");
    EXPECT_EQ(ReadWhole(script), "/clips/holiday.avi");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // lstat reports on the name itself, so a link would show up as a link and not as the folder
    // behind it.
    ASSERT_EQ(lstat(fs::path(script).parent_path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ConversionJobTest, EachProcessHasItsOwnFolderAndEndedOnesAreSwept)
{
    const std::string mine = PrivateTempFolder();
    ASSERT_EQ(mine, m_private);

    // Another converter running at the same time writes its script elsewhere.
    int channel[2];
    // The child reports its folder to the parent through this pipe.
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // The child has a process number of its own, so it gets a new folder even though the
        // parent has already asked for one.
        const std::string theirs = PrivateTempFolder();
        const bool written = WritePrivateFile(theirs + "vlmpsp.avs", "/clips/theirs.avi");
        // An empty reply stands for a failed write; the parent then reads 0 bytes and its check on
        // got fails.
        const std::string reply = written ? theirs : std::string();
        (void)!write(channel[1], reply.data(), reply.size());
        // Leaving this way also skips the fixture's TearDown, which would delete the folder the
        // parent is still using.
        _exit(0);  // ends without clearing up, like a crash would
    }
    // With this end still open in the parent, read would wait forever if the child ended without
    // writing.
    close(channel[1]);
    char buffer[512] = {};
    const ssize_t got = read(channel[0], buffer, sizeof buffer - 1);
    close(channel[0]);
    int status = 0;
    // Until it is collected, an ended child still holds its process number, and its folder could
    // pass for one in use.
    waitpid(child, &status, 0);
    ASSERT_GT(got, 0);
    const std::string theirs(buffer, static_cast<size_t>(got));
    EXPECT_EQ(theirs, m_user + std::to_string(child) + "/");

    ConversionJob job;
    TypicalSettings(job);
    RunAndCollect(job);
    EXPECT_EQ(ReadWhole(m_private + "vlmpsp.avs"), "/clips/holiday.avi");
    // The child's folder outlives this run, because the parent's own folder already existed and no
    // sweep took place.
    EXPECT_EQ(ReadWhole(theirs + "vlmpsp.avs"), "/clips/theirs.avi");

    // The next process to start removes what the ended one left; running ones keep theirs.
    const std::string unrelated = m_user + "notes";
    fs::create_directories(unrelated);
    // With its folder gone, this process stands where a newly started one would: the next call
    // creates the folder again and sweeps as it does so.
    fs::remove_all(m_private);
    EXPECT_EQ(PrivateTempFolder(), m_private);
    EXPECT_FALSE(fs::exists(theirs));
    EXPECT_TRUE(fs::exists(unrelated));
}

TEST(ArgumentListTest, AddSkipsEmptyTextsAndClearKeepsTheReservedSlot)
{
    ArgumentList list;
    EXPECT_EQ(list.Count(), 1);
    list.Add("-b", "768");
    list.Add("-bitexact", "");
    list.Add("", "out.3gp");
    list.Add(nullptr, nullptr);
    // The reserved slot, two texts from the first call and one each from the next two; the call
    // with two nulls adds nothing.
    ASSERT_EQ(list.Count(), 5);
    EXPECT_STREQ(list.At(1), "-b");
    EXPECT_STREQ(list.At(2), "768");
    EXPECT_STREQ(list.At(3), "-bitexact");
    EXPECT_STREQ(list.At(4), "out.3gp");
    list.Clear();
    EXPECT_EQ(list.Count(), 1);
    // Each call adds one text, so 150 calls try to go past the end of the table, and the surplus
    // is dropped.
    for (int i = 0; i < 150; ++i)
        list.Add("-y", nullptr);
    EXPECT_EQ(list.Count(), ArgumentList::kSlots);  // never past the table
}

}  // namespace
}  // namespace velmora
