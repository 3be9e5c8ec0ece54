// Fitting files to a size limit through the conversion front end.
//
//   build/bin/bench_size_limit 2>/dev/null          the limit table: per clip and limit, the
//                                                    plan, bytes written, percent of the limit,
//                                                    retries and PSNR against the source
//   build/bin/bench_size_limit floor 2>/dev/null    the floor table: bits per pixel against
//                                                    the rate reached and PSNR, per frame size
//
// Clips are made once in $TMPDIR/velmora_bench_size_limit. The engine's own messages go to the
// error stream.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/size_limit/picture_psnr.h"
#include "engine/job/conversion_job.h"
#include "tests/support/clips/test_clip.h"

namespace fs = std::filesystem;
using velmora::ConversionJob;
using velmora::SizeLimitOutcome;
using velmora::SizePlan;
using velmora::test::ClipPicture;
using velmora::test::ClipSpec;

namespace {

// ClipPath turns a Clip into a file on disk. The size defaults let the gentle entries leave out
// their last two fields and come out as 176 x 144.
struct Clip {
    const char* name;
    double seconds;
    ClipPicture picture;
    int width = 176;  // of the source
    int height = 144;
};

// LimitTable's rows and FloorTable's loop pick clips by position here, so add new ones at the end:
// inserting or reordering would silently pair limits with other clips.
const Clip kClips[] = {
    {"10 s noisy", 10, ClipPicture::Noisy},
    {"60 s moving", 60, ClipPicture::Panning},
    {"3 min still", 180, ClipPicture::Still},
    {"3 min moving", 180, ClipPicture::Panning},
    {"30 s noisy", 30, ClipPicture::Noisy},
    // Larger and longer sources, unlike the gentle ones above: grain all through three minutes,
    // a minute of widescreen movement.
    {"3 min noisy 320x240", 180, ClipPicture::Noisy, 320, 240},
    {"60 s moving 640x360", 60, ClipPicture::Panning, 640, 360},
};

// Returns the path of the clip's AVI and makes the file only when it is absent; "10 s noisy"
// becomes 10_s_noisy.avi. The name is the whole cache key, so after changing a clip's length,
// picture or size, rename it or delete the old file, or the old one is measured again.
std::string ClipPath(const Clip& clip)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp ? tmp : "/tmp") / "velmora_bench_size_limit";
    fs::create_directories(folder);
    std::string name = clip.name;
    for (char& c : name)
        if (c == ' ')
            c = '_';
    const std::string path = (folder / (name + ".avi")).string();
    if (!fs::exists(path)) {
        ClipSpec clipSpec = velmora::test::presetClip(velmora::test::ClipKind::Avi);
        clipSpec.width = clip.width;
        clipSpec.height = clip.height;
        clipSpec.durationSec = clip.seconds;
        clipSpec.picture = clip.picture;
        clipSpec.videoBitrate = 2000000;  // grain and detail survive into the source
        std::string error;
        // Without its source a row has nothing to convert, so a failure ends the whole program.
        if (velmora::test::makeClip(clipSpec, path, &error) != 0) {
            std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), error.c_str());
            std::exit(1);
        }
    }
    return path;
}

// The panel's choice the plan starts from: 176 x 144 H.263 at 25 fps with 12 kbit/s sound.
void ChooseSettings(ConversionJob& job, const std::string& source, const std::string& output, double seconds)
{
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.m_dStartTime = 0;
    // An end time, not a length: Run passes the difference between end and start as the duration.
    job.m_dEndTime = seconds;
    job.SetFrameSize(176, 144);
    job.m_dFrameRate = 25.0;
    job.m_nAudioBitrate = 12;
    // Run divides the audio bitrate by the channel count, so with one channel the 12 above reaches
    // the engine unchanged.
    job.m_nChannels = 1;
    job.m_nSampleRate = 8000;
    job.m_nVideoBitrate = 118;
    job.m_bTwoPass = false;
    // Run compares this text with "mpeg4" and takes H.263 for anything else.
    std::strcpy(job.m_szVideoCodec, "h263");
}

// Each row is planned, converted only if the plan fits, measured against its source, printed, and
// its output removed. Rows share one output name, so the removal keeps one row's file from being
// measured in the next.
int LimitTable()
{
    struct Row {
        int clip;
        int limitKb;
        const char* codec;
        bool defaultSettings = false;  // the window's first-start settings: 128 x 96, 25 fps, 118 kbps
    };
    const Row rows[] = {{0, 300, "h263"}, {1, 300, "h263"}, {2, 300, "h263"}, {0, 100, "h263"}, {1, 100, "h263"},
        {1, 300, "mpeg4"}, {1, 100, "mpeg4"}, {3, 300, "h263", true}, {4, 100, "h263"}, {4, 100, "mpeg4"},
        {5, 300, "h263", true}, {5, 100, "h263", true}, {6, 100, "h263", true}, {6, 300, "mpeg4", true}};
    std::printf("%-20s %6s %-6s %-62s %10s %7s %7s %8s %8s\n", "clip", "limit", "codec", "plan", "bytes", "% limit",
        "retries", "PSNR dB", "time s");
    for (const Row& row : rows) {
        const Clip& clip = kClips[row.clip];
        const std::string source = ClipPath(clip);
        const std::string output = (fs::temp_directory_path() / "velmora_bench_fit.3gp").string();
        ConversionJob job;
        // The common settings come first because they also write the codec and the frame size,
        // which the lines below replace for some rows.
        ChooseSettings(job, source, output, clip.seconds);
        job.m_nSizeLimitKb = row.limitKb;
        std::strcpy(job.m_szVideoCodec, row.codec);
        if (row.defaultSettings)
            job.SetFrameSize(128, 96);
        // The plan takes no arguments, so limit, codec and frame size must be in the job by now.
        const SizePlan plan = job.PlanSizeLimit();
        SizeLimitOutcome outcome;
        const auto start = std::chrono::steady_clock::now();
        // A refused plan is never run: the code stays 0 and the outcome keeps its initial values.
        // Below, 2 is the code that counts as converted.
        const int code = plan.fits ? job.RunWithinSizeLimit(plan, &outcome) : 0;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double psnr = outcome.bytes > 0 ? velmora::bench::LumaPsnr(source, output) : -1;
        // A limit counts 1000 bytes to the KB, so 285,000 bytes against 300 KB print as 95.0%. The
        // temporary strings behind the c_str() calls live until printf returns.
        std::printf("%-20s %3d KB %-6s %-62s %10lld %6.1f%% %7d %8.2f %8.1f%s\n", clip.name, row.limitKb,
            row.defaultSettings ? "h263 d" : row.codec,
            plan.fits ? velmora::DescribeSizePlan(plan).c_str()
                      : ("refused before converting: the smallest limit it meets is " +
                          velmora::LimitText(plan.smallestLimitBytes))
                            .c_str(),
            static_cast<long long>(outcome.bytes),
            outcome.bytes * 100.0 / (row.limitKb * 1000.0), outcome.retries, psnr, elapsed,
            code == 2 ? "" : "  (not converted)");
        // The outcome carries its own plan, printed apart from the first one. ChooseSettings
        // cleared the two-pass flag, so two passes show here only if it was set since.
        if (plan.fits)
            std::printf("%-20s %6s %-6s last try: %s%s\n", "", "", "", velmora::DescribeSizePlan(outcome.plan).c_str(),
                job.m_bTwoPass ? "" : ", one pass");
        if (outcome.videoKbps != outcome.plan.videoKbps)
            std::printf("%-20s %6s %-6s video rate of the last try: %d kbps\n", "", "", "", outcome.videoKbps);
        std::error_code ignored;
        // The overload with an error code does not throw when a refused row left no file to
        // remove.
        fs::remove(output, ignored);
    }
    return 0;
}

// Skips the size plan and calls Run directly with a fixed rate, once for each mix of two clips,
// three frame sizes and six bit densities: 36 conversions.
int FloorTable()
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{128, 96}, {176, 144}, {352, 288}};
    const double bitsPerPixel[] = {0.02, 0.04, 0.07, 0.1, 0.15, 0.25};
    const double frameRate = 12.5;
    std::printf("%-10s %-8s %6s %10s %10s %8s\n", "clip", "size", "bpp", "asked kbps", "got kbps", "PSNR dB");
    for (int c : {1, 0}) {
        Clip clip = kClips[c];
        const std::string source = ClipPath(clip);
        // Both clips are cut to the same ten seconds, the full length of the noisy one, so their
        // byte counts compare directly.
        const double seconds = 10.0;
        for (const Size& size : sizes) {
            for (double bpp : bitsPerPixel) {
                const std::string output = (fs::temp_directory_path() / "velmora_bench_floor.3gp").string();
                ConversionJob job;
                ChooseSettings(job, source, output, seconds);
                job.SetFrameSize(size.width, size.height);
                job.m_dFrameRate = frameRate;
                // Bits per pixel times pixels per second, rounded to whole kbit/s: 0.1 at 176 x
                // 144 and 12.5 fps is 31.68, so 32. The smallest case, 0.02 at 128 x 96, is 3.07,
                // so 3.
                const int kbps = static_cast<int>(bpp * size.width * size.height * frameRate / 1000.0 + 0.5);
                job.m_nVideoBitrate = std::max(kbps, 1);
                job.m_nVideoBitrateTolerance = std::max(1, job.m_nVideoBitrate / 2);
                job.m_nAudioBitrate = 4;
                job.Run();
                std::error_code error;
                // A missing output sets the error instead of throwing, and the row then shows 0
                // kbps. Otherwise the sound's 6,500 bytes are taken off and the rest, container
                // overhead included, counts as video: 46,500 bytes give 32 kbps.
                const auto bytes = fs::file_size(output, error);
                // Audio at 4.75 kbit/s is 650 bytes a second.
                const double videoKbps =
                    error ? 0 : (static_cast<double>(bytes) - 650.0 * seconds) * 8 / seconds / 1000;
                std::printf("%-10s %3dx%-4d %6.2f %10d %10.1f %8.2f\n", clip.name, size.width, size.height, bpp,
                    job.m_nVideoBitrate, videoKbps, velmora::bench::LumaPsnr(source, output));
                fs::remove(output, error);
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Compares two given files, source first, and prints only the number. With fewer paths the
    // word falls through to the limit table, as does any unknown argument.
    if (argc > 3 && std::strcmp(argv[1], "psnr") == 0) {
        std::printf("%.2f\n", velmora::bench::LumaPsnr(argv[2], argv[3]));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "floor") == 0)
        return FloorTable();
    return LimitTable();
}
