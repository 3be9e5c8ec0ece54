// Which files the console engine reads and writes: an output that is an input under another
// spelling is refused before anything is written, names with ":" and "file:" still convert,
// and a playlist or a text file that names another file is refused without that file being
// opened.
#include "engine/job/conversion_job.h"
#include "tests/engine/engine_process.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/inode_twins.h"
#include "engine/transcode/staged_output.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// A folder whose name holds ":", with a one-second clip in it.
struct ColonFolder {
    std::string folder;
    std::string source;
    // EXPECT is used because a constructor cannot take gtest's ASSERT macros, so a clip that could
    // not be made is reported but does not stop the test here.
    ColonFolder(const std::string& name)
    {
        folder = TestFolder() + "/identity_" + name + "/a:b";
        // Links left by an earlier run have to go: create_hard_link and create_symlink throw when
        // the name already exists.
        fs::remove_all(folder);
        // Creates the folder and its parents in one call. "sub" itself stays empty; the "dot_dot"
        // case needs it because "sub/.." resolves only if "sub" exists.
        fs::create_directories(folder + "/sub");
        source = folder + "/in.avi";
        EXPECT_EQ(makeClip(presetClip(ClipKind::Avi), source), 0);
    }
};

struct GuardCase {
    // Serves both as part of the folder name and as the gtest case name, so it has to be unique
    // and hold only letters, digits and underscores.
    const char* name;
    // The output argument, given the folder and the source; may make links first.
    std::function<std::string(const std::string& folder, const std::string& source)> output;
    // Puts "file:" before the input instead of the output, so the two spellings also differ the
    // other way round.
    bool inputWithFilePrefix = false;
};

class OutputIsAnInput : public testing::TestWithParam<GuardCase> {};

TEST_P(OutputIsAnInput, IsRefusedAndTheSourceKept)
{
    const GuardCase& c = GetParam();
    const ColonFolder files(c.name);
    // Taken before the run. An empty snapshot is rejected because the comparison after the run
    // would then prove nothing about a kept clip.
    const std::string before = FileBytes(files.source);
    ASSERT_FALSE(before.empty());
    // Called only now because the link cases need the finished clip as their target.
    const std::string output = c.output(files.folder, files.source);
    const std::string input = c.inputWithFilePrefix ? "file:" + files.source : files.source;
    // Each output here already exists, being the source itself or a link to it. "-y" agrees to
    // overwriting, so a refusal has to come from the identity check and not from the overwrite
    // question.
    const EngineChildResult run = RunEngineChild({"-i", input, "-s", "176x144", "-acodec", "amr_nb", "-y", output}, {});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    // Exit status 1 alone could come from some other failure; the message ties it to this check.
    EXPECT_NE(run.err.find("is also an input file"), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(files.source), before);
    // Looks for files whose name starts with a dot, as a half-written output might have. The
    // iterator leaves out "." and "..", so such an entry is a real leftover. It does not descend
    // into "sub".
    for (const auto& entry : fs::directory_iterator(files.folder))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// The cases reach one file by different spellings: the same path, a "file:" prefix on either side,
// two kinds of link, and a detour through "sub/..".
INSTANTIATE_TEST_SUITE_P(Engine, OutputIsAnInput,
    testing::Values(GuardCase{"colon", [](const std::string&, const std::string& source) { return source; }},
        GuardCase{"file_prefix_output", [](const std::string&, const std::string& source) { return "file:" + source; }},
        GuardCase{"file_prefix_input", [](const std::string&, const std::string& source) { return source; }, true},
        GuardCase{"hard_link",
            [](const std::string& folder, const std::string& source) {
                // A hard link is a second name for the same inode. Resolving the path still gives
                // a different name, so comparing path texts cannot find this one.
                fs::create_hard_link(source, folder + "/hard.3gp");
                return folder + "/hard.3gp";
            }},
        GuardCase{"symbolic_link",
            [](const std::string& folder, const std::string& source) {
                fs::create_symlink(source, folder + "/link.3gp");
                return folder + "/link.3gp";
            }},
        GuardCase{"dot_dot", [](const std::string& folder, const std::string&) { return folder + "/sub/../in.avi"; }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(FileNames, ColonAndFilePrefixNamesStillConvert)
{
    const ColonFolder files("convert");
    // The colon is now in the file name as well as in the folder name, and both arguments carry
    // "file:".
    const std::string output = files.folder + "/out:put.3gp";
    const EngineChildResult run = RunEngineChild(
        {"-i", "file:" + files.source, "-s", "176x144", "-acodec", "amr_nb", "-y", "file:" + output}, {});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Read by the path without "file:", so the prefix must not have ended up in the name on disk.
    const MediaSummary summary = ReadMediaInfo(output);
    EXPECT_TRUE(summary.readable);
    EXPECT_EQ(summary.videoTracks, 1);
}

TEST(FileNames, TheLongestNameAFolderTakesStillConverts)
{
    const ColonFolder files("long_name");
    // 251 letters and the four of ".3gp" reach the usual limit for one name. A temporary name
    // formed by adding anything to this one would be too long to create.
    const std::string output = files.folder + "/" + std::string(251, 'n') + ".3gp";  // 255 bytes
    const EngineChildResult run =
        RunEngineChild({"-i", files.source, "-s", "176x144", "-acodec", "amr_nb", "-y", output}, {});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(ReadMediaInfo(output).readable);
}

// Counts opens of one file while it is watched.
class OpenWatch {
public:
    // Non-blocking, so that events() returns once the queue is empty instead of waiting for an
    // open that should not come. Close-on-exec keeps the descriptor out of programs started during
    // the watch.
    explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // Empties the kernel's queue, so a second call counts only what happened since the first.
    // Reads count as well as opens, so callers can rely on zero or not zero, not on the exact
    // number.
    int events() const
    {
        // The bytes are read in place as inotify_event, which needs that type's alignment.
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            // An empty queue makes read fail with EAGAIN, which is the normal way out of the loop.
            if (got <= 0)
                return count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++count;
                // Records vary in length: a fixed header, then `len` bytes of name. A watch on a
                // single file brings no name, so there the step is just the header.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

struct ReferenceCase {
    const char* name;
    // The playlist cases use an ".avi" name, so the file has to be recognised by its content.
    const char* fileName;
    // The text of the file, given the referenced video's absolute path and its name.
    std::function<std::string(const std::string& path, const std::string& name)> text;
    // Null when no particular wording is required; the exit status and the list's path in the
    // error text are still checked.
    const char* expectedMessage;
};

class ReferencingFile : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferencingFile, IsRefusedWithoutOpeningTheReferencedFile)
{
    const ReferenceCase& c = GetParam();
    const std::string folder = TestFolder() + "/reference_" + c.name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string video = folder + "/video.avi";
    ASSERT_EQ(makeClip(presetClip(ClipKind::Avi), video), 0);
    const std::string list = folder + "/" + c.fileName;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the engine runs.
    std::ofstream(list, std::ios::binary) << c.text(video, "video.avi");

    // Starts only after the clip is written, otherwise the opens made by makeClip would be
    // counted.
    OpenWatch watch(video);
    ASSERT_TRUE(watch.valid());
    const std::string output = folder + "/out.3gp";
    const EngineChildResult run = RunEngineChild({"-i", list, "-s", "176x144", "-acodec", "amr_nb", "-y", output}, {});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(list), std::string::npos) << run.err;
    if (c.expectedMessage) {
        EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos) << run.err;
    }
    EXPECT_EQ(watch.events(), 0) << "the referenced video was opened";
    EXPECT_FALSE(fs::exists(output));
}

// The HLS list names the video by absolute path, the concat list by bare name, which is looked up
// beside the list. Both references would lead to a real, playable file, so a refusal cannot be due
// to a missing one.
INSTANTIATE_TEST_SUITE_P(Engine, ReferencingFile,
    testing::Values(ReferenceCase{"hls_playlist", "list.avi",
                        [](const std::string& path, const std::string&) {
                            return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + path + "\n#EXT-X-ENDLIST\n";
                        },
                        "playlist"},
        ReferenceCase{"concat_list", "list.avi",
            [](const std::string&, const std::string& name) { return "ffconcat version 1.0\nfile '" + name + "'\n"; },
            "playlist"},
        ReferenceCase{"text_naming_a_file", "text.avi",
            [](const std::string& path, const std::string&) { return path + "\n"; }, nullptr},
        ReferenceCase{"script_outside_its_folder", "vlmpsp.avs",
            [](const std::string& path, const std::string&) { return path; }, nullptr}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ReferencingFile, IsNotTakenForAFilmByTheFileProbe)
{
    const std::string folder = TestFolder() + "/reference_probe";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string video = folder + "/video.avi";
    ASSERT_EQ(makeClip(presetClip(ClipKind::Avi), video), 0);
    const std::string list = folder + "/list.avi";
    std::ofstream(list, std::ios::binary) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
                                          << video << "\n#EXT-X-ENDLIST\n";
    OpenWatch watch(video);
    ASSERT_TRUE(watch.valid());
    ConversionJob job;
    MediaFileInfo info{};
    EXPECT_FALSE(job.ProbeFile(list.c_str(), &info));
    // Has to come before the next probe, which opens the video on purpose.
    EXPECT_EQ(watch.events(), 0) << "the referenced video was opened";
    // The film itself still probes.
    EXPECT_TRUE(job.ProbeFile(video.c_str(), &info));
    EXPECT_EQ(std::string(info.filename), video);
}

TEST(SameFileCheck, TheSameInodeOnAnotherFileSystemIsAnotherFile)
{
    // An empty first path means that no such pair could be found on this machine.
    const auto [first, second] = InodeTwins();
    if (first.empty())
        GTEST_SKIP() << "no two file systems here share an inode number";
    // Inode numbers are unique only within one file system, so the device has to be compared too.
    EXPECT_FALSE(SameFile(first, second)) << first << " and " << second;
    // Keeps a check that always answers "different" from passing.
    EXPECT_TRUE(SameFile(first, first));
}

}  // namespace
}  // namespace velmora::test
