// Phone files against the decoder levels they declare.
//
//   build/bin/bench_phone_levels [seconds] [h263|mpeg4] 2>/dev/null
//
// Converts a clip of its own (640 x 480, panning with a little grain; 30 s unless told) with
// every shipped profile and the default settings, through the conversion front end as the
// window drives it, and prints per row: asked video rate, rate written, busiest second, the
// level the label declares and the lowest level the written stream meets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/job/conversion_job.h"
#include "engine/phone/phone_level.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/phone_file/phone_file_reader.h"
#include "tests/support/phone_file/shipped_settings.h"

namespace fs = std::filesystem;
using velmora::PhoneCodec;
using velmora::PhoneLevel;
using velmora::test::PhoneFile;

namespace {

using Settings = velmora::test::ShippedSettings;

// Returns the path of the source clip, making it only when the file is not there yet. Ends the
// whole program with 1 if that fails, so callers always get a path.
std::string MakeSource(double seconds)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp ? tmp : "/tmp") / "velmora_bench_phone_levels";
    fs::create_directories(folder);
    // Whole seconds name the file, so the default length gives source_30.avi and another length
    // gets its own clip.
    const std::string path = (folder / ("source_" + std::to_string(static_cast<int>(seconds)) + ".avi")).string();
    // A clip from an earlier run is used as it is. After changing the settings below, delete the
    // old file or the change has no effect.
    if (!fs::exists(path)) {
        velmora::test::ClipSpec clip = velmora::test::presetClip(velmora::test::ClipKind::Avi);
        clip.width = 640;
        clip.height = 480;
        clip.durationSec = seconds;
        clip.picture = velmora::test::ClipPicture::Noisy;
        clip.videoBitrate = 4000000;
        std::string error;
        if (velmora::test::makeClip(clip, path, &error) != 0) {
            std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), error.c_str());
            std::exit(1);
        }
    }
    return path;
}

// The lowest level whose peak rate and buffer the written stream keeps to, with its size and rate.
std::string NeededLevel(PhoneCodec codec, const Settings& row, const PhoneFile& file)
{
    // Starts from the rate measured in the file, not the one asked for; frame size and frame rate
    // come from the settings row.
    const double rate = velmora::test::TrackBitRate(file.video);
    for (int64_t asked = static_cast<int64_t>(rate);; ) {
        const PhoneLevel level = velmora::LowestPhoneLevel(codec, row.width, row.height, row.frameRate, asked);
        if (!level.found)
            return "none";
        if (velmora::test::FitsLeakyBucket(file.video, static_cast<double>(level.maxBitRate),
                static_cast<double>(level.bufferBits)))
            return level.name;
        // The average fits this level but the peaks overflow its buffer. Asking for one bit more
        // than it allows rules it out: if a level of 64000 fails, the next search is for 64001.
        // The loop ends at a level that holds the stream, or with "none" when no level is left.
        asked = level.maxBitRate + 1;
    }
}

// Reads the label from the written file: H.263 as level and profile, so level 10 with profile 0 is
// "10/p0", and MPEG-4 as one byte in hex, so 8 is "0x08".
std::string DeclaredLevel(PhoneCodec codec, const PhoneFile& file)
{
    char text[32];
    if (codec == PhoneCodec::H263)
        std::snprintf(text, sizeof text, "%d/p%d", file.video.h263Level, file.video.h263Profile);
    else
        std::snprintf(text, sizeof text, "0x%02x",
            velmora::test::ParseMpeg4Configuration(file.video.decoderSpecificInfo).profileAndLevel & 0xff);
    return text;
}

}  // namespace

// Runs one conversion per codec and settings row, then measures the file that came out. A failed
// conversion takes one line in the table and the rest carry on.
int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    // The name must match exactly; with any other word both codecs are skipped and only the
    // heading is printed.
    const char* only = argc > 2 ? argv[2] : nullptr;
    const std::string source = MakeSource(seconds);
    const fs::path out = fs::path(source).parent_path();
    std::printf("%-14s %-6s %7s %7s %6s %7s %9s %8s\n", "settings", "codec", "asked", "got", "off%", "peak1s",
        "declared", "needed");
    for (const char* codecName : {"h263", "mpeg4"}) {
        if (only && std::strcmp(only, codecName) != 0)
            continue;
        const PhoneCodec codec = std::strcmp(codecName, "mpeg4") == 0 ? PhoneCodec::Mpeg4 : PhoneCodec::H263;
        for (const Settings& row : velmora::test::kShippedSettings) {
            // A new job for each row, so no setting or state carries over from the row before.
            velmora::ConversionJob job;
            // The name holds codec and rate only, as in h263_118.3gp, so rows that share both
            // write to the same file. Each is read before the next conversion starts.
            const std::string output = (out / (std::string(codecName) + "_" + std::to_string(row.kbps) + ".3gp")).string();
            // Without this, a run that writes nothing would be measured by the file an earlier run
            // left behind.
            fs::remove(output);
            job.SetSourcePath(source.c_str());
            job.SetOutputPath(output.c_str());
            job.m_dStartTime = 0;
            // End time and source duration both equal the clip length, so the whole clip is
            // converted.
            job.m_dEndTime = seconds;
            job.m_dSourceDuration = seconds;
            job.SetFrameSize(row.width, row.height);
            job.m_dFrameRate = row.frameRate;
            job.m_nVideoBitrate = row.kbps;
            job.m_nAudioBitrate = 12;
            job.m_nChannels = 1;
            job.m_nSampleRate = 8000;
            std::strncpy(job.m_szVideoCodec, codecName, sizeof job.m_szVideoCodec - 1);
            // The result is not looked at here; whether the file can be read back decides if the
            // row counts.
            job.Run();
            const PhoneFile file = velmora::test::ReadPhoneFile(output);
            if (!file.ok) {
                std::printf("%-14s %-6s no file: %s\n", row.name, codecName, file.error.c_str());
                continue;
            }
            const double got = velmora::test::TrackBitRate(file.video) / 1000.0;
            // The off% column is the written rate against the asked one: 112.1 kbps for 118 asked
            // gives -5.0.
            std::printf("%-14s %-6s %7d %7.1f %+6.1f %7.1f %9s %8s\n", row.name, codecName, row.kbps, got,
                (got / row.kbps - 1.0) * 100.0, velmora::test::PeakOneSecondBits(file.video) / 1000.0,
                DeclaredLevel(codec, file).c_str(), NeededLevel(codec, row, file).c_str());
        }
    }
    return 0;
}
