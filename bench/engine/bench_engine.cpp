// Conversion speed of the engine against the floor (the same decode, scale, resample, encode and
// mux written directly on the libraries), on two reference jobs, several rounds each; and what
// drawing subtitles into the pictures adds to each job. Each run is a child process, so wall time
// and peak memory are the whole program's; each child also times its conversion from its main
// (bench_engine_run, the floor), which leaves out the loading of the shared libraries: the
// window runs the engine in its own process and never pays that per file.
//
//   build/bin/bench_engine [rounds]      (clips are made once in $TMPDIR/velmora_bench_engine)
#include "bench/engine/run_clock.h"
#include "tests/support/clips/subtitled_clip.h"
#include "tests/support/clips/test_clip.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using velmora::test::ClipSpec;

namespace {

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the whole process, every thread
    long peakKb = 0;
    double runSeconds = 0;     // the conversion alone, timed by the child from its main
    double runCpuSeconds = 0;  // the CPU time of that part
    bool ok = false;
};

// The child's "run wall <s> cpu <s>" line.
void ReadRunClock(const std::string& path, Measure& m)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return;
    if (std::fscanf(file, "run wall %lf cpu %lf", &m.runSeconds, &m.runCpuSeconds) != 2)
        m.ok = false;
    std::fclose(file);
}

// Runs the program; `oneThread` asks the engine to stay on one thread; its messages go to
// `messages` when given.
Measure runChild(const std::vector<std::string>& args, bool oneThread = false, const std::string& messages = "")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string clockFile =
        (std::filesystem::temp_directory_path() / ("velmora_bench_clock_" + std::to_string(getpid()))).string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(messages.empty() ? "/dev/null" : messages.c_str(), "w", stderr) ||
            !std::freopen(clockFile.c_str(), "w", stdout))
            _exit(126);
        if (oneThread)
            setenv("VELMORA_ONE_THREAD", "1", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    Measure m;
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peakKb = usage.ru_maxrss;
        m.cpuSeconds = velmora::bench::CpuSeconds(usage);
        m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (m.ok && args.size() > 1)  // "-h" prints its usage there, not a clock
            ReadRunClock(clockFile, m);
    }
    std::remove(clockFile.c_str());
    return m;
}

struct Job {
    const char* name;
    ClipSpec clip;
    const char* clipFile;
    std::vector<std::string> engineArgs;  // after the input
    std::vector<std::string> floorArgs;   // codec width height vkbit akbit seconds
};

std::string FileBytes(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// A film's worth of subtitles over `seconds`: a two-line cue of 1.5 s every 2 s.
std::string SubRipCues(int seconds)
{
    std::string text;
    char line[160];
    for (int start = 0, number = 1; start + 2 <= seconds; start += 2, ++number) {
        std::snprintf(line, sizeof line,
            "%d\n00:%02d:%02d,000 --> 00:%02d:%02d,500\nLine %d of the dialogue\n"
            "and its second line\n\n",
            number, start / 60, start % 60, (start + 1) / 60, (start + 1) % 60, number);
        text += line;
    }
    return text;
}

// The seconds the engine says its loudness measurement took ("measured in 0.094 s"); 0 if none.
double MeasurementSeconds(const std::string& messages)
{
    const std::string text = FileBytes(messages);
    const size_t at = text.find("measured in ");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 12);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    const std::string engine = bin + "/bench_engine_run";
    const std::string floor = bin + "/bench_engine_floor";
    const fs::path folder = fs::temp_directory_path() / "velmora_bench_engine";
    fs::create_directories(folder);

    ClipSpec avi;
    avi.container = "avi";
    avi.videoCodec = "mpeg4";
    avi.width = 640;
    avi.height = 480;
    avi.fpsNum = 25;
    avi.durationSec = 60;
    avi.videoBitrate = 1500000;
    avi.audioCodec = "libmp3lame";
    avi.sampleRate = 44100;
    avi.channels = 2;
    avi.audioBitrate = 128000;
    ClipSpec hd = avi;
    hd.container = "mp4";
    hd.videoCodec = velmora::test::hasEncoder("libx264") ? "libx264" : "mpeg4";
    hd.width = 1280;
    hd.height = 720;
    hd.fpsNum = 30;
    hd.videoBitrate = 4000000;
    hd.audioCodec = "aac";

    const std::vector<Job> jobs = {
        {"1: 640x480 25 fps MPEG-4+MP3 AVI -> 176x144 H.263 118k + AMR 12.2k", avi, "ref640.avi",
            {"-title", "ref640", "-bitexact", "-vcodec", "h263", "-b", "118", "-s", "176X144", "-r", "25.000000",
                "-vol", "100", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12", "-ss", "0.00", "-t",
                "60.00"},
            {"h263", "176", "144", "118", "12", "60"}},
        {"2: 1280x720 30 fps H.264+AAC MP4 -> 352x288 MPEG-4 384k + AMR 12.2k", hd, "ref720.mp4",
            {"-title", "ref720", "-bitexact", "-vcodec", "xvid", "-b", "384", "-s", "352X288", "-r", "30.000000",
                "-vol", "100", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12", "-ss", "0.00", "-t",
                "60.00"},
            {"libxvid", "352", "288", "384", "12", "60"}},
    };

    std::printf("engine benchmark: %d rounds per job, median wall time, peak memory (max RSS); each ratio the "
                "median of the rounds' own\n",
        rounds);
    std::fflush(stdout);  // the children inherit the buffer otherwise
    for (const Job& job : jobs) {
        const std::string source = (folder / job.clipFile).string();
        if (!fs::exists(source)) {
            std::printf("making %s ...\n", source.c_str());
            std::fflush(stdout);
            std::string error;
            if (velmora::test::makeClip(job.clip, source, &error) != 0) {
                std::printf("cannot make the clip: %s\n", error.c_str());
                return 1;
            }
        }
        const std::string engineOut = (folder / "engine_out.3gp").string();
        const std::string floorOut = (folder / "floor_out.3gp").string();
        std::vector<std::string> engineArgs = {engine, "-ss", "0.00", "-i", source};
        engineArgs.insert(engineArgs.end(), job.engineArgs.begin(), job.engineArgs.end());
        engineArgs.insert(engineArgs.end(), {"-y", engineOut});
        std::vector<std::string> floorArgs = {floor, source, floorOut};
        floorArgs.insert(floorArgs.end(), job.floorArgs.begin(), job.floorArgs.end());

        std::vector<std::string> oneThreadArgs = engineArgs;
        const std::string oneThreadOut = (folder / "engine_one_thread_out.3gp").string();
        oneThreadArgs.back() = oneThreadOut;

        // The same job drawing a subtitle file into every picture.
        const std::string cues = (folder / "ref_cues.srt").string();
        if (!velmora::test::writeTextFile(cues, SubRipCues(static_cast<int>(job.clip.durationSec))))
            return 1;
        std::vector<std::string> subtitledArgs = engineArgs;
        subtitledArgs.back() = (folder / "engine_subtitled_out.3gp").string();
        subtitledArgs.insert(subtitledArgs.end() - 2, {"-burnsubs", cues});

        // The same job with its sound measured and set for a phone.
        std::vector<std::string> loudnessArgs = engineArgs;
        loudnessArgs.back() = (folder / "engine_loudness_out.3gp").string();
        loudnessArgs.insert(loudnessArgs.end() - 2, {"-loudness", "-16"});

        std::vector<double> engineTimes, engineCpu, oneThreadTimes, floorTimes, subtitledTimes, loudnessTimes,
            measureTimes, startTimes, engineRun, engineRunCpu, oneThreadRun, floorRun;
        // A process that only starts and ends (loads its libraries, prints its usage): the part of
        // every run that one core does alone.
        const std::vector<std::string> startArgs = {bin + "/velmora-engine", "-h"};
        long enginePeak = 0, oneThreadPeak = 0, floorPeak = 0;
        // Ratios are taken within each round, whose runs follow each other, and the rounds' median
        // given: this machine's speed drifts by tens of percent between minutes, which a ratio of
        // medians over the whole series would take for a difference between the programs.
        std::vector<double> limitRatios, floorRatios, oneThreadRatios, runLimitRatios, runFloorRatios,
            runOneThreadRatios, subtitledRatios, loudnessRatios;
        for (int r = 0; r < rounds; ++r) {
            // Every other round the other way round, so that a drift within a round favours neither.
            Measure e, o, f;
            if (r % 2 == 0) {
                e = runChild(engineArgs);
                o = runChild(oneThreadArgs, true);
                f = runChild(floorArgs);
            } else {
                f = runChild(floorArgs);
                o = runChild(oneThreadArgs, true);
                e = runChild(engineArgs);
            }
            const Measure s = runChild(subtitledArgs);
            const std::string messages = (folder / "engine_loudness.log").string();
            const Measure l = runChild(loudnessArgs, false, messages);
            startTimes.push_back(runChild(startArgs).seconds);
            measureTimes.push_back(MeasurementSeconds(messages));
            if (!e.ok || !o.ok || !f.ok || !s.ok || !l.ok) {
                std::printf("job %s: a run failed (engine %d, one thread %d, floor %d, subtitles %d, loudness %d)\n",
                    job.name, e.ok, o.ok, f.ok, s.ok, l.ok);
                return 1;
            }
            subtitledTimes.push_back(s.seconds);
            loudnessTimes.push_back(l.seconds);
            engineTimes.push_back(e.seconds);
            engineCpu.push_back(e.cpuSeconds);
            oneThreadTimes.push_back(o.seconds);
            floorTimes.push_back(f.seconds);
            engineRun.push_back(e.runSeconds);
            engineRunCpu.push_back(e.runCpuSeconds);
            oneThreadRun.push_back(o.runSeconds);
            floorRun.push_back(f.runSeconds);
            limitRatios.push_back(e.seconds / (e.cpuSeconds / 2));
            floorRatios.push_back(e.seconds / f.seconds);
            oneThreadRatios.push_back(e.seconds / o.seconds);
            runLimitRatios.push_back(e.runSeconds / (e.runCpuSeconds / 2));
            runFloorRatios.push_back(e.runSeconds / f.runSeconds);
            runOneThreadRatios.push_back(e.runSeconds / o.runSeconds);
            subtitledRatios.push_back(s.seconds / e.seconds);
            loudnessRatios.push_back(l.seconds / e.seconds);
            enginePeak = std::max(enginePeak, e.peakKb);
            oneThreadPeak = std::max(oneThreadPeak, o.peakKb);
            floorPeak = std::max(floorPeak, f.peakKb);
        }
        const double et = median(engineTimes), ot = median(oneThreadTimes), ft = median(floorTimes);
        // The best two cores allow: the run's CPU time spread evenly over both.
        const double limit = median(engineCpu) / 2;
        const bool sameBytes = FileBytes(engineOut) == FileBytes(oneThreadOut);
        std::printf("\njob %s\n", job.name);
        std::printf("  engine:      wall %.3f s  cpu %.3f s  %.1fx realtime  peak %.1f MB  output %ju bytes\n", et,
            median(engineCpu), job.clip.durationSec / et, enginePeak / 1024.0,
            static_cast<uintmax_t>(fs::file_size(engineOut)));
        std::printf("  one thread:  wall %.3f s  peak %.1f MB  same bytes as the engine: %s\n", ot,
            oneThreadPeak / 1024.0, sameBytes ? "yes" : "NO");
        std::printf("  floor:       wall %.3f s  %.1fx realtime  peak %.1f MB  output %ju bytes\n", ft,
            job.clip.durationSec / ft, floorPeak / 1024.0, static_cast<uintmax_t>(fs::file_size(floorOut)));
        std::printf("  2-core limit (engine cpu / 2): %.3f s\n", limit);
        std::printf("  engine/limit %.3f (aim <= 1.05)  engine/floor %.3f (aim <= 0.82)  engine/one thread %.3f\n",
            median(limitRatios), median(floorRatios), median(oneThreadRatios));
        // With the start-up on one core and everything after it spread perfectly over two.
        const double start = median(startTimes);
        const double best = start + (median(engineCpu) - start) / 2;
        std::printf("  start-up alone (velmora-engine -h): %.3f s; with it on one core and the rest on two, the "
                    "best is %.3f s = %.3f x the 2-core limit; engine/that best %.3f\n",
            start, best, best / limit, et / best);
        std::printf("  engine peak - floor peak: %+.1f MB (aim <= 16)\n", (enginePeak - floorPeak) / 1024.0);
        // The same runs timed by the children from their main: the conversion as the window
        // runs it, in a program whose libraries are loaded.
        const double er = median(engineRun), orun = median(oneThreadRun), fr = median(floorRun);
        const double runLimit = median(engineRunCpu) / 2;
        std::printf("  the conversion alone (timed from main, the libraries loaded):\n");
        std::printf("    engine wall %.3f s  cpu %.3f s  one thread %.3f s  floor %.3f s  2-core limit %.3f s\n", er,
            median(engineRunCpu), orun, fr, runLimit);
        std::printf("    engine/limit %.3f (aim <= 1.05)  engine/floor %.3f (aim <= 0.82)  engine/one thread %.3f\n",
            median(runLimitRatios), median(runFloorRatios), median(runOneThreadRatios));
        const double st = median(subtitledTimes);
        std::printf("  with subtitles drawn (SubRip file, a cue every 2 s): wall %.3f s  %+.1f %% (aim < 10 %%)\n", st,
            (median(subtitledRatios) - 1) * 100);
        const double lt = median(loudnessTimes);
        const double mt = median(measureTimes);
        std::printf("  with phone loudness: wall %.3f s  %+.1f %%; the measurement itself %.3f s = %.1f %% of the "
                    "conversion (aim < 15 %%)\n",
            lt, (median(loudnessRatios) - 1) * 100, mt, mt / et * 100);
        std::fflush(stdout);
    }
    return 0;
}
