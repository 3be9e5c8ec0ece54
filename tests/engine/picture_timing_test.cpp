// Pictures in step with the sound, and as long as the source: a clip flashes white and beeps at
// the same instants once a second; after conversion at a phone's frame rates the output is
// decoded and each flash must be on screen within half an output picture of its beep. Slide
// shows (one picture a second or fewer) must keep their last picture's time.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/job/conversion_job.h"
#include "engine/engine_main.h"
#include "engine/job/source_range.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

// Where each run of white pictures starts (mean luma well above the dark grey).
std::vector<double> FlashesIn(const std::string& path)
{
    // A flash is counted at the step from a dark picture to a white one, so a run of several white
    // pictures gives one entry, timed at its first picture. The flag outlives the callback because
    // the run spans several calls, and it starts false so that a file opening on white counts as a
    // flash at its first picture.
    std::vector<double> flashes;
    bool white = false;
    const bool read = test::DecodeEach(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& f, double t) {
        int64_t sum = 0;
        // Rows are stepped by linesize, which may be larger than the width because decoders pad
        // their rows.
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                sum += f.data[0][static_cast<ptrdiff_t>(y) * f.linesize[0] + x];
        // The mean is compared with 140 without dividing: at 176x144 the sum must exceed 140 *
        // 25344 = 3548160. The 64-bit constant keeps the product from overflowing int on large
        // pictures.
        const bool now = sum > int64_t{140} * f.width * f.height;
        if (now && !white)
            flashes.push_back(t);
        white = now;
    });
    EXPECT_TRUE(read) << path;
    return flashes;
}

// Reads sample i of the first channel, with 16-bit values scaled to -1..1. Packed formats
// interleave the channels in data[0], so the index is multiplied by the channel count; planar
// formats keep the first channel alone there. Other formats read as silence, and BeepsIn then
// finds no beeps in them.
double SampleAt(const AVFrame& f, int i)
{
    switch (f.format) {
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f.data[0])[i * (f.format == AV_SAMPLE_FMT_S16 ? f.ch_layout.nb_channels : 1)] / 32768.0;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f.data[0])[i * (f.format == AV_SAMPLE_FMT_FLT ? f.ch_layout.nb_channels : 1)];
    default: return 0;
    }
}

// Where each beep starts: the first loud sample after a quarter second of quiet.
std::vector<double> BeepsIn(const std::string& path)
{
    std::vector<double> beeps;
    // Far enough in the past that a loud sample at time 0 still starts a beep.
    double lastLoud = -1e9;
    const bool read = test::DecodeEach(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame& f, double t) {
        for (int i = 0; i < f.nb_samples; ++i) {
            if (std::fabs(SampleAt(f, i)) < 0.1)
                continue;
            const double at = t + static_cast<double>(i) / f.sample_rate;
            // The gap is measured from the last loud sample, not from the beep's start. The quiet
            // samples where the tone's wave crosses zero therefore don't split a beep, and a beep
            // longer than a quarter second still counts once.
            if (at - lastLoud > 0.25)
                beeps.push_back(at);
            lastLoud = at;
        }
    });
    EXPECT_TRUE(read) << path;
    return beeps;
}

// How far the end of the file's video stream lies from its start.
double VideoLength(const std::string& path)
{
    // The last picture's start time is not the end of the video: its own duration must be added.
    // Thirty pictures at 15 fps start at 0 to 1.933 s, and the last one's 0.067 s brings the
    // length to 2 s. A file without pictures gives 0.
    double first = -1, last = -1, step = 0;
    test::DecodeEach(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& f, double t) {
        if (first < 0)
            first = t;
        last = t;
        // This duration is in ticks of the stream's time base, unlike t, which is in seconds. The
        // value left after decoding is the last picture's, or 0 where the file states none.
        step = f.pkt_duration > 0 ? f.pkt_duration : 0;
    });
    // The callback does not receive the time base, so the file is opened a second time to read it.
    // The pointer must start null for avformat_open_input to allocate the context.
    AVFormatContext* raw = nullptr;
    double tick = 0;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) >= 0) {
        if (avformat_find_stream_info(raw, nullptr) >= 0) {
            const int s = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (s >= 0)
                tick = av_q2d(raw->streams[s]->time_base);
        }
        avformat_close_input(&raw);
    }
    return first < 0 ? 0 : last + step * tick - first;
}

test::ClipSpec FlashClip(int fpsNum, int fpsDen, bool variable = false)
{
    test::ClipSpec clip;
    clip.container = "mov";  // PCM sound: no encoder delay in the source itself
    clip.videoCodec = "mpeg4";
    clip.width = 176;
    clip.height = 144;
    clip.fpsNum = fpsNum;
    clip.fpsDen = fpsDen;
    clip.variableFrameRate = variable;
    clip.durationSec = 6;
    clip.audioCodec = "pcm_s16le";
    clip.channels = 1;
    clip.picture = test::ClipPicture::Flash;
    return clip;
}

struct Conversion {
    std::string codec = "h263";
    double fps = 15;
    double trimStart = 0;
    double trimEnd = -1;  // < 0: to the source's end
};

// Failures here are EXPECTs, since a function returning a value cannot use ASSERT. The output path
// is returned even after a failed run, and the caller's own checks then run on whatever was
// written.
std::string Convert(const std::string& source, const Conversion& c, const std::string& output)
{
    ConversionJob job;
    MediaFileInfo info;
    std::memset(&info, 0, sizeof info);
    EXPECT_TRUE(job.ProbeFile(source.c_str(), &info));
    const SourceRange range = WholeSourceRange(info);
    // The whole source's length, even when the trim times select a part of it.
    job.m_dSourceDuration = range.duration;
    job.m_dStartTime = c.trimStart;
    job.m_dEndTime = c.trimEnd < 0 ? range.end : c.trimEnd;
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.SetFrameSize(176, 144);
    job.m_dFrameRate = c.fps;
    job.m_nVideoBitrate = 256;
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", c.codec.c_str());
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, kEngineDone) << err;
    return output;
}

struct SyncCase {
    const char* name;
    test::ClipSpec clip;
    Conversion conversion;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SyncCase& c, std::ostream* out) { *out << c.name; }

Conversion At(const char* codec, double fps, double trimStart = 0)
{
    Conversion c;
    c.codec = codec;
    c.fps = fps;
    c.trimStart = trimStart;
    return c;
}

std::vector<SyncCase> SyncCases()
{
    std::vector<SyncCase> cases;
    static std::vector<std::string> names;  // gtest keeps the pointers
    // Reserving keeps the strings in place: growth would move them, and a short name such as
    // "ntsc_to_5_h263" may be stored inside the string object itself, leaving the c_str() pointers
    // already handed out dangling. The loop adds 16 names, and more than 64 would need a larger
    // reserve.
    names.reserve(64);
    const double rates[] = {5, 7.5, 10, 12.5, 15000.0 / 1001, 15, 25, 30000.0 / 1001};
    // Parallel to rates, entry by entry. Underscores stand in for the decimal points because test
    // names may not contain dots.
    const char* rateNames[] = {"5", "7_5", "10", "12_5", "14_985", "15", "25", "29_97"};
    for (const char* codec : {"h263", "mpeg4"})
        for (size_t r = 0; r < std::size(rates); ++r) {
            names.push_back(std::string("ntsc_to_") + rateNames[r] + "_" + codec);
            cases.push_back({names.back().c_str(), FlashClip(30000, 1001), At(codec, rates[r])});
        }
    cases.push_back({"film_23_976_to_14_985", FlashClip(24000, 1001), At("h263", 15000.0 / 1001)});
    cases.push_back({"pal_25_to_14_985", FlashClip(25, 1), At("h263", 15000.0 / 1001)});
    cases.push_back({"pal_25_to_29_97", FlashClip(25, 1), At("mpeg4", 30000.0 / 1001)});
    cases.push_back({"fields_50_to_12_5", FlashClip(50, 1), At("mpeg4", 12.5)});
    cases.push_back({"fields_60_to_15", FlashClip(60, 1), At("h263", 15)});
    cases.push_back({"variable_to_14_985", FlashClip(30, 1, true), At("h263", 15000.0 / 1001)});
    cases.push_back({"variable_to_5", FlashClip(30, 1, true), At("mpeg4", 5)});
    cases.push_back({"ntsc_trimmed_to_10", FlashClip(30000, 1001), At("h263", 10, 0.55)});
    cases.push_back({"pal_trimmed_to_14_985", FlashClip(25, 1), At("mpeg4", 15000.0 / 1001, 1.3)});
    return cases;
}

// Seconds added to the half-picture limit: at 15 fps a flash may lie 33.3 + 5 = 38.3 ms from its
// beep.
constexpr double kSoundSmear = 0.005;

class LipSyncTest : public testing::TestWithParam<SyncCase> {};

TEST_P(LipSyncTest, EveryFlashIsOnScreenWithinHalfAPictureOfItsBeep)
{
    const SyncCase& c = GetParam();
    const std::string source = test::TestFolder() + "/sync_" + c.name + ".mov";
    std::string error;
    ASSERT_EQ(test::makeClip(c.clip, source, &error), 0) << error;
    const std::string output = Convert(source, c.conversion, test::TestFolder() + "/sync_" + c.name + ".3gp");

    // Onsets before the trim are dropped and the others move onto the output's timeline: with a
    // trim at 0.55 s, an onset at 2 s is expected at 1.45 s.
    std::vector<double> expected;
    for (double onset : test::flashOnsets(c.clip))
        if (onset >= c.conversion.trimStart)
            expected.push_back(onset - c.conversion.trimStart);
    const std::vector<double> flashes = FlashesIn(output);
    const std::vector<double> beeps = BeepsIn(output);
    // Both counts are asserted before the loop because it pairs flashes and beeps by index; a
    // missing one would shift the later pairs or read past the end.
    ASSERT_EQ(beeps.size(), expected.size()) << "beeps in the output";
    ASSERT_EQ(flashes.size(), expected.size()) << "flashes in the output";

    const double half = 0.5 / c.conversion.fps;
    double worst = 0;
    std::string offsets;
    for (size_t i = 0; i < beeps.size(); ++i) {
        // Positive when the picture comes after its sound. The sign is kept in the printed list
        // and in the worst value, so a steady lag can be told from scatter around zero.
        const double offset = flashes[i] - beeps[i];
        offsets += (i ? " " : "") + std::to_string(static_cast<int>(std::lround(offset * 1000)));
        if (std::fabs(offset) > std::fabs(worst))
            worst = offset;
        // The sound codec smears a beep's onset by a few milliseconds: where every flash falls on
        // an output picture (29.97 fps to 29.97 fps) the offsets measured -4 to +1 ms.
        EXPECT_LE(std::fabs(offset), half + kSoundSmear)
            << "flash " << i << " at " << flashes[i] << " s, its beep at " << beeps[i] << " s";
    }
    std::printf("[ lip sync ] %s: picture minus sound %s ms (worst %+.0f, half a picture %.0f)\n", c.name,
        offsets.c_str(), worst * 1000, half * 1000);
    RecordProperty("worst_offset_ms", std::to_string(worst * 1000));
}

INSTANTIATE_TEST_SUITE_P(Rates, LipSyncTest, testing::ValuesIn(SyncCases()),
    [](const testing::TestParamInfo<SyncCase>& param) { return std::string(param.param.name); });

// A slide show: the last picture is shown for as long as the others.
struct SlideCase {
    const char* name;
    // Pictures per second as a fraction: 1/10 for 30 seconds makes three slides of ten seconds
    // each.
    int fpsNum, fpsDen;
    double seconds;
};

class SlideShowTest : public testing::TestWithParam<SlideCase> {};

TEST_P(SlideShowTest, LastPictureKeepsItsTime)
{
    const SlideCase& c = GetParam();
    test::ClipSpec clip = test::presetClip(test::ClipKind::Mp4);
    clip.fpsNum = c.fpsNum;
    clip.fpsDen = c.fpsDen;
    clip.durationSec = c.seconds;
    clip.gopSize = 1;
    const std::string source = test::TestFolder() + "/slides_" + c.name + ".mp4";
    std::string error;
    ASSERT_EQ(test::makeClip(clip, source, &error), 0) << error;
    Conversion conversion;
    conversion.fps = 15;
    const std::string output = Convert(source, conversion, test::TestFolder() + "/slides_" + c.name + ".3gp");
    const double length = VideoLength(output);
    std::printf("[ slides ] %s: %.3f s of video from %.1f s\n", c.name, length, c.seconds);
    // The tolerance is one output picture plus a millisecond, about 68 ms at 15 fps. Dropping the
    // last slide's time would shorten the video by about 1 s or 10 s in these cases, far outside
    // it.
    EXPECT_NEAR(length, c.seconds, 1 / conversion.fps + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rates, SlideShowTest,
    testing::Values(SlideCase{"one_a_second", 1, 1, 2}, SlideCase{"one_in_ten_seconds", 1, 10, 30}),
    [](const testing::TestParamInfo<SlideCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora
