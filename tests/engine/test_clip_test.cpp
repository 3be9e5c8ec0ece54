// The clip maker writes every kind of source the tests need, and the libraries read it back
// with the streams, sizes, rates and length that were asked for.
#include "tests/support/clips/test_clip.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace velmora::test {
namespace {

// Each test writes a clip to a temporary path that holds the process id, reopens it with
// libavformat through readBack, compares the gathered ReadBack with the spec or with expected
// counts, and deletes the file. ClipKinds runs over the presets from allClipKinds, shortened to
// one second. ClipVariants runs over a table of unusual shapes built by variant. ReadBack starts
// at zero, so a stream type the file lacks leaves its fields at zero.
struct ReadBack {
    int videoStreams = 0, audioStreams = 0;
    int width = 0, height = 0;
    AVCodecID videoCodec = AV_CODEC_ID_NONE, audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0;
    int videoFrames = 0;
    double duration = 0;
};

bool readBack(const std::string& path, ReadBack& r)
{
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // A failure from here on only clears ok: both loops are then skipped, and the packet and the
    // opened file are still released below. The earlier return needs no release, because
    // avformat_open_input frees its context when it fails.
    bool ok = avformat_find_stream_info(fc, nullptr) >= 0;
    int videoIndex = -1;
    for (unsigned i = 0; ok && i < fc->nb_streams; ++i) {
        const AVCodecParameters* p = fc->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Keeps the first video stream for counting frames, while width, height and codec come
            // from the last one seen.
            if (videoIndex < 0)
                videoIndex = static_cast<int>(i);
            ++r.videoStreams;
            r.width = p->width;
            r.height = p->height;
            r.videoCodec = p->codec_id;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++r.audioStreams;
            r.audioCodec = p->codec_id;
            r.sampleRate = p->sample_rate;
            r.channels = p->ch_layout.nb_channels;
        }
    }
    double packetEnd = 0;  // some containers (SWF) store no duration
    AVPacket* pkt = av_packet_alloc();
    // Any negative result ends the loop, so a read error looks like the end of the file and shows
    // up only as too few frames or a short length.
    while (ok && pkt && av_read_frame(fc, pkt) >= 0) {
        // Counts packets, taking one packet as one picture. Without video the index stays -1,
        // which no packet carries, so the count stays 0.
        if (pkt->stream_index == videoIndex)
            ++r.videoFrames;
        const AVStream* st = fc->streams[pkt->stream_index];
        // Takes the maximum over all streams, since packets are interleaved and may come out of
        // presentation order.
        if (pkt->pts != AV_NOPTS_VALUE)
            packetEnd = std::max(packetEnd, (pkt->pts + pkt->duration) * av_q2d(st->time_base));
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    // The container's duration is in microseconds; an unknown one is negative and falls back to
    // the latest packet end.
    r.duration = fc->duration > 0 ? fc->duration / 1e6 : packetEnd;
    avformat_close_input(&fc);
    return ok;
}

class ClipKinds : public ::testing::TestWithParam<ClipKind> {};

TEST_P(ClipKinds, WritesReadableClipWithAskedStreams)
{
    const ClipKind kind = GetParam();
    ClipSpec clipSpec = presetClip(kind);
    clipSpec.durationSec = 1.0;
    const std::string path = (std::filesystem::temp_directory_path() /
        ("velmora_clip_" + std::to_string(getpid()) + "_" + clipKindName(kind) + clipExtension(kind)))
                                 .string();
    std::string error;
    ASSERT_EQ(makeClip(clipSpec, path, &error), 0) << error;
    ReadBack r;
    ASSERT_TRUE(readBack(path, r));
    EXPECT_EQ(r.videoStreams, 1);
    EXPECT_EQ(r.audioStreams, 1);
    EXPECT_EQ(r.width, clipSpec.width);
    EXPECT_EQ(r.height, clipSpec.height);
    EXPECT_EQ(r.sampleRate, clipSpec.sampleRate);
    // One second at 25 fps, so a preset with another frame rate would fail here.
    EXPECT_EQ(r.videoFrames, 25);
    // Accepts 0.85 to 1.15 s, a little under four pictures either way.
    EXPECT_NEAR(r.duration, 1.0, 0.15);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ClipKinds, ::testing::ValuesIn(allClipKinds()),
    [](const auto& testInfo) { return clipKindName(testInfo.param); });

// The name goes into both the file name and the test name, so it must be unique and hold only
// letters, digits and underscores. The four counts are what readBack should find.
struct VariantCase {
    const char* name;
    ClipSpec clipSpec;
    const char* ext;
    int videoStreams, audioStreams, channels, frames;
};

class ClipVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(ClipVariants, MatchesSpec)
{
    const VariantCase& c = GetParam();
    const std::string path = (std::filesystem::temp_directory_path() /
        (std::string("velmora_clipvar_") + std::to_string(getpid()) + "_" + c.name + c.ext))
                                 .string();
    std::string error;
    ASSERT_EQ(makeClip(c.clipSpec, path, &error), 0) << error;
    ReadBack r;
    ASSERT_TRUE(readBack(path, r));
    EXPECT_EQ(r.videoStreams, c.videoStreams);
    EXPECT_EQ(r.audioStreams, c.audioStreams);
    // Without video, ReadBack holds 0 x 0 while the spec still carries a size, so these checks
    // would fail.
    if (c.videoStreams) {
        EXPECT_EQ(r.width, c.clipSpec.width);
        EXPECT_EQ(r.height, c.clipSpec.height);
        EXPECT_EQ(r.videoFrames, c.frames);
    }
    if (c.audioStreams) {
        EXPECT_EQ(r.channels, c.channels);
    }
    std::remove(path.c_str());
}

// Sets only the rate's numerator; fpsDen keeps the default of ClipSpec.
ClipSpec variant(std::string container, std::string v, int w, int h, int fps, double secs, std::string a, int rate,
    int ch, int nv = 1, int na = 1)
{
    ClipSpec s;
    s.container = container;
    s.videoCodec = v;
    s.width = w;
    s.height = h;
    s.fpsNum = fps;
    s.durationSec = secs;
    s.audioCodec = a;
    s.sampleRate = rate;
    s.channels = ch;
    s.videoStreams = nv;
    s.audioStreams = na;
    return s;
}

// Frames are rate times length in the first video stream alone: one_fps gives 1 x 2 = 2, and
// twelve_streams gives 10 x 0.5 = 5 although it has two video streams.
INSTANTIATE_TEST_SUITE_P(Shapes, ClipVariants,
    ::testing::Values(
        VariantCase{"audio_only", variant("avi", "", 160, 120, 25, 1, "libmp3lame", 44100, 2), ".avi", 0, 1, 2, 0},
        VariantCase{"video_only", variant("avi", "mpeg4", 160, 120, 25, 1, "", 44100, 2), ".avi", 1, 0, 0, 25},
        VariantCase{"six_channels", variant("mp4", "mpeg4", 160, 120, 25, 1, "aac", 48000, 6), ".mp4", 1, 1, 6, 25},
        VariantCase{"odd_size", variant("avi", "mpeg4", 161, 119, 25, 1, "libmp3lame", 44100, 1), ".avi", 1, 1, 1, 25},
        VariantCase{"one_fps", variant("avi", "mpeg4", 160, 120, 1, 2, "libmp3lame", 44100, 2), ".avi", 1, 1, 2, 2},
        VariantCase{"sixty_fps", variant("mp4", "mpeg4", 160, 120, 60, 1, "aac", 44100, 2), ".mp4", 1, 1, 2, 60},
        VariantCase{"pcm_wav", variant("wav", "", 160, 120, 25, 1, "pcm_s16le", 44100, 2), ".wav", 0, 1, 2, 0},
        VariantCase{"twelve_streams", variant("matroska", "mpeg4", 64, 48, 10, 0.5, "pcm_s16le", 8000, 1, 2, 10),
            ".mkv", 2, 10, 1, 5}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace velmora::test
