// Times the console engine on an 8-second clip with and without a subtitle file of 100,000
// events, each placed with \pos, hundreds on screen at once: the drawing is bounded to what a
// player shows, so the file should cost seconds, not minutes, and memory within bounds.
//
//   bench_subtitles [events]      (default 100000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/clips/subtitled_clip.h"
#include "tests/support/clips/test_clip.h"

namespace {

// The initial values describe a run that never started, which is what RunEngine returns when the
// fork or the wait fails.
struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs the engine as a child process and waits with wait4, which reports the time and memory of
// that child alone, so one run's peak does not colour the next.
Measure RunEngine(const std::vector<std::string>& args)
{
    // The pointers borrow from args, which outlives the exec, and the list must end in a null for
    // execv. It is built before the fork, so the child has little left to do.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VELMORA_ENGINE_PROGRAM));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);  // the child would print what is still buffered again
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Both codes, 126 here and 127 when the program cannot be started, reach the parent as a
        // failed run. _exit leaves without running the parent's exit handlers in the child.
        if (!std::freopen("/dev/null", "w", stderr) || !std::freopen("/dev/null", "w", stdout))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Measure m;
    int status = 0;
    struct rusage usage {};
    // A failed fork gives -1, which wait4 would take to mean any child, hence the test first.
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
            usage.ru_stime.tv_usec / 1e6;
        // Linux gives this in kilobytes, so main divides by 1024 for megabytes.
        m.peakKb = usage.ru_maxrss;
        m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return m;
}

// `events` cues spread over `seconds`, each on screen for two seconds at a place of its own.
std::string CrowdedScript(int events, double seconds)
{
    std::string script = velmora::test::AssScriptHead();
    const auto stamp = [](double t) {
        char text[32];
        // Rounding to whole hundredths before splitting lets the carry reach the seconds: 5.999
        // becomes 600 and prints as 0:00:06.00.
        const int cs = static_cast<int>(t * 100 + 0.5);
        std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100);
        return std::string(text);
    };
    script.reserve(script.size() + static_cast<size_t>(events) * 80);
    for (int i = 0; i < events; ++i) {
        // Starts spread over all but the last two seconds, so each cue ends within the clip;
        // seconds must exceed 2. For 8 seconds and 100,000 cues, number 50,000 starts at 3.0, and
        // about a third of all cues overlap in the middle.
        const double start = (seconds - 2) * i / events;
        // The steps scatter neighbouring cues over a 384 x 288 area: cue 1 sits at 37,53 and cue
        // 11 at 23,7. The places repeat after 1,152 cues.
        script += "Dialogue: 0," + stamp(start) + "," + stamp(start + 2) + ",Default,,0,0,0,,{\\pos(" +
            std::to_string(i * 37 % 384) + "," + std::to_string(i * 53 % 288) + ")}cue " + std::to_string(i) + "\n";
    }
    return script;
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to one cue.
    const int events = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    // The process id keeps two benchmarks running at once out of each other's files.
    const std::string folder = (std::filesystem::temp_directory_path() /
        ("velmora_bench_subtitles_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    velmora::test::ClipSpec clip = velmora::test::presetClip(velmora::test::ClipKind::Avi);
    clip.durationSec = 8;
    clip.width = 320;
    clip.height = 240;
    const std::string source = folder + "/clip.avi";
    std::string error;
    if (velmora::test::makeClip(clip, source, &error) != 0) {
        std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
        return 1;
    }
    const std::string script = folder + "/crowded.ass";
    if (!velmora::test::writeTextFile(script, CrowdedScript(events, clip.durationSec))) {
        std::fprintf(stderr, "cannot write %s\n", script.c_str());
        return 1;
    }
    std::printf("bench_subtitles: 8 s 320x240 clip to 176x144 H.263; %d cues, each 2 s on screen (%.1f MB file)\n",
        events, std::filesystem::file_size(script) / 1e6);
    std::printf("%-22s %9s %9s %11s\n", "run", "wall s", "cpu s", "peak MB");
    // Shared by both runs, so the difference between the two rows comes from the subtitles alone.
    const std::vector<std::string> common = {"-i", source, "-s", "176x144", "-acodec", "amr_nb"};
    for (const bool withSubtitles : {false, true}) {
        std::vector<std::string> args = common;
        if (withSubtitles) {
            args.push_back("-burnsubs");
            args.push_back(script);
        }
        args.push_back("-y");
        args.push_back(folder + (withSubtitles ? "/with.3gp" : "/without.3gp"));
        const Measure m = RunEngine(args);
        std::printf("%-22s %9.2f %9.2f %11.1f%s\n", withSubtitles ? "with the cues" : "without subtitles",
            m.seconds, m.cpuSeconds, m.peakKb / 1024.0, m.ok ? "" : "  (failed)");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
