// Picture quality per byte: each phone setting and codec on detailed and noisy sources, as the
// converter encodes ("xvid" is FFmpeg's MPEG-4 encoder, with the decisions of level_hold.h), with
// the libraries' best decisions inside the same profile given outright (rate-distortion
// macroblock decision, trellis quantisation, SATD comparison, four motion vectors for MPEG-4, a
// long key-picture interval), and with libxvid, the MPEG-4 encoder of earlier builds. Per row:
// the video rate written against the asked one, luma PSNR and SSIM against the source, and the
// conversion's CPU time.
//
//   build/bin/bench_quality [seconds] 2>/dev/null     (sources made once in $TMPDIR/velmora_bench_quality)
//   build/bin/bench_quality [seconds] codecs           the three video codecs the converter offers,
//                                                      H.263, MPEG-4 Part 2 and H.264 Baseline, at
//                                                      the same asked rates
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/av_handles.h"
#include "bench/size_limit/picture_psnr.h"
#include "engine/engine_main.h"
#include "tests/support/clips/test_clip.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;
using velmora::test::ClipPicture;

namespace {

struct Source {
    const char* name;
    ClipPicture picture;
    int bitRate;  // the source's own rate: high enough to keep its detail
};

const Source kSources[] = {
    {"noisy", ClipPicture::Noisy, 8000000},
    {"detailed", ClipPicture::Panning, 8000000},
};

struct Setting {
    const char* name;
    int width, height;
    int fps;
    int kbps;
};

const Setting kSettings[] = {
    {"128x96 25 fps 118k", 128, 96, 25, 118},
    {"176x144 15 fps 64k", 176, 144, 15, 64},
    {"176x144 25 fps 128k", 176, 144, 25, 128},
    {"352x288 25 fps 384k", 352, 288, 25, 384},
    {"320x240 25 fps 320k", 320, 240, 25, 320},
    {"320x240 15 fps 256k", 320, 240, 15, 256},
};

struct Variant {
    const char* name;
    const char* vcodec;
    bool mpeg4;
    std::vector<std::string> extra;
};

// The long key-picture interval: ten seconds of pictures.
std::vector<std::string> Best(bool mpeg4, int fps)
{
    std::vector<std::string> args = {"-mbd", "2", "-trell", "-cmp", "2", "-subcmp", "2", "-g", std::to_string(10 * fps)};
    if (mpeg4)
        args.push_back("-4mv");
    return args;
}

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp ? tmp : "/tmp") / "velmora_bench_quality";
    fs::create_directories(folder);
    return folder.string();
}

std::string MakeSource(const Source& source, int fps, double seconds)
{
    const std::string path =
        Folder() + "/" + source.name + "_" + std::to_string(fps) + "_" + std::to_string(static_cast<int>(seconds)) + ".avi";
    if (!fs::exists(path)) {
        velmora::test::ClipSpec clip = velmora::test::presetClip(velmora::test::ClipKind::Avi);
        clip.width = 640;
        clip.height = 480;
        clip.fpsNum = fps;  // the output's rate: each output picture has its own source picture
        clip.durationSec = seconds;
        clip.picture = source.picture;
        clip.videoBitrate = source.bitRate;
        std::string error;
        if (velmora::test::makeClip(clip, path, &error) != 0) {
            std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), error.c_str());
            std::exit(1);
        }
    }
    return path;
}

// The video stream's bits over its duration, kbit/s; -1 when the file cannot be read.
double VideoKbps(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    velmora::InputFilePtr input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return -1;
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return -1;
    velmora::PacketPtr packet(av_packet_alloc());
    int64_t bytes = 0, first = INT64_MAX, end = 0;
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == video) {
            bytes += packet->size;
            first = std::min(first, packet->pts);
            end = std::max(end, packet->pts + packet->duration);
        }
        av_packet_unref(packet.get());
    }
    const double seconds = (end - first) * av_q2d(raw->streams[video]->time_base);
    return seconds > 0 ? bytes * 8 / seconds / 1000 : -1;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Outcome {
    double kbps = -1;
    velmora::bench::LumaQuality quality;
    double cpu = 0;
};

Outcome Convert(const std::string& source, const Setting& setting, const Variant& variant, const std::string& output)
{
    std::vector<std::string> args = {"velmora-engine", "-i", source, "-bitexact", "-vcodec", variant.vcodec, "-b",
        std::to_string(setting.kbps), "-s", std::to_string(setting.width) + "x" + std::to_string(setting.height), "-r",
        std::to_string(setting.fps), "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12"};
    args.insert(args.end(), variant.extra.begin(), variant.extra.end());
    args.insert(args.end(), {"-y", output});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Outcome outcome;
    const double before = CpuSeconds();
    const int rc = velmora::EngineMain(static_cast<int>(args.size()), argv.data());
    outcome.cpu = CpuSeconds() - before;
    if (rc != 2)
        return outcome;
    outcome.kbps = VideoKbps(output);
    outcome.quality = velmora::bench::CompareLuma(source, output);
    return outcome;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 8;
    const bool codecsOnly = argc > 2 && std::string(argv[2]) == "codecs";
    std::printf("picture quality per byte: %.0f s sources (640 x 480), luma PSNR and SSIM against the source\n\n", seconds);
    std::printf("%-20s %-9s %-16s %7s %7s %7s %7s %7s\n", "setting", "source", "encoder", "asked", "kbit/s", "PSNR", "SSIM",
        "CPU s");
    for (const Setting& setting : kSettings) {
        for (const Source& source : kSources) {
            const std::string path = MakeSource(source, setting.fps, seconds);
            const bool small = setting.width <= 176;
            // The converter as it encodes (the best decisions below, trellis aside), the
            // libraries' best decisions given outright, and libxvid, the MPEG-4 encoder of
            // earlier builds, with its defaults and its best decisions.
            std::vector<Variant> variants;
            if (codecsOnly) {
                // H.263 beyond QCIF at 15 fps is its version 2 (custom sizes) or a higher level.
                variants = {{"h263", "h263", false, {}}, {"mpeg4 (xvid)", "xvid", true, {}},
                    {"h264 baseline", "h264", true, {}}};
            } else if (small && setting.fps <= 15) {
                variants.push_back({"h263", "h263", false, {}});
                variants.push_back({"h263 +trellis", "h263", false, Best(false, setting.fps)});
            }
            if (!codecsOnly) {
                variants.push_back({"xvid", "xvid", true, {}});
                variants.push_back({"xvid +trellis", "xvid", true, Best(true, setting.fps)});
                variants.push_back({"libxvid", "libxvid", true, {}});
                variants.push_back({"libxvid best", "libxvid", true, Best(true, setting.fps)});
                variants.push_back({"h264 baseline", "h264", true, {}});
            }
            for (const Variant& variant : variants) {
                const std::string output = Folder() + "/out.3gp";
                Outcome o = Convert(path, setting, variant, output);
                if (codecsOnly) {
                    // The same file size for every codec: asked again at the rate that lands the
                    // written video within 2 % of the setting's.
                    Setting asked = setting;
                    for (int tries = 0; tries < 3 && o.kbps > 0 && std::abs(o.kbps / setting.kbps - 1) > 0.02; ++tries) {
                        asked.kbps = std::max(1, static_cast<int>(std::lround(asked.kbps * setting.kbps / o.kbps)));
                        o = Convert(path, asked, variant, output);
                    }
                }
                std::printf("%-20s %-9s %-16s %7d %7.1f %7.2f %7.4f %7.2f\n", setting.name, source.name, variant.name,
                    setting.kbps, o.kbps, o.quality.psnr, o.quality.ssim, o.cpu);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
