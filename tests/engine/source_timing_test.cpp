// Sources whose timestamps look like real recordings: a clock that starts late (MPEG program
// streams at half a second, 100 s or 10 hours), a transport stream whose 33-bit clock wraps, a
// recording paused and resumed (the clock jumps forwards or backwards), and a phone's variable
// frame rate. Each is added as the source list adds it (probe, then the whole-file range) and
// converted through the front end: whole, and trimmed. The outputs must hold the whole content
// (or exactly the trimmed range), start at the right picture, keep sound with picture, and not
// depend on how many threads decode.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/av_handles.h"
#include "engine/job/conversion_job.h"
#include "engine/engine_main.h"
#include "engine/transcode/input_file.h"
#include "engine/job/source_range.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

constexpr double kOutputFps = 25;
constexpr double kOutputFrame = 1 / kOutputFps;
constexpr int kOutputWidth = 176;
constexpr int kOutputHeight = 144;
// The clock of MPEG-TS counts 90 kHz ticks in 33 bits: it wraps after this many seconds.
const double kTsClockWrap = std::ldexp(1.0, 33) / 90000.0;

// How long each kind of stream of a file lasts: from its first timestamp to the end of its last
// packet.
struct StreamLengths {
    double video = -1;
    double audio = -1;
    int videoPackets = 0;
};

StreamLengths LengthsOf(const std::string& path)
{
    StreamLengths lengths;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return lengths;
    InputFilePtr ic(raw);
    if (avformat_find_stream_info(ic.get(), nullptr) < 0)
        return lengths;
    std::vector<int64_t> first(ic->nb_streams, AV_NOPTS_VALUE), end(ic->nb_streams, AV_NOPTS_VALUE);
    PacketPtr pkt(av_packet_alloc());
    while (av_read_frame(ic.get(), pkt.get()) >= 0) {
        const size_t s = static_cast<size_t>(pkt->stream_index);
        if (pkt->pts != AV_NOPTS_VALUE) {
            if (first[s] == AV_NOPTS_VALUE || pkt->pts < first[s])
                first[s] = pkt->pts;
            const int64_t packetEnd = pkt->pts + std::max<int64_t>(pkt->duration, 0);
            if (end[s] == AV_NOPTS_VALUE || packetEnd > end[s])
                end[s] = packetEnd;
        }
        if (ic->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++lengths.videoPackets;
        av_packet_unref(pkt.get());
    }
    for (unsigned s = 0; s < ic->nb_streams; ++s) {
        if (first[s] == AV_NOPTS_VALUE)
            continue;
        const double seconds = (end[s] - first[s]) * av_q2d(ic->streams[s]->time_base);
        if (ic->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            lengths.video = seconds;
        else if (ic->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            lengths.audio = seconds;
    }
    return lengths;
}

// Which source picture to take: the one with this number in presentation order (for clocks that
// jump, where timestamps do not tell content time), or else the first whose timestamp is at or
// after `seconds` past the file's start (for files with a gap in their pictures' timestamps).
struct PictureChoice {
    int number = -1;
    double seconds = 0;
};

PictureChoice Numbered(int number) { return {number, 0}; }
PictureChoice ShownAt(double seconds) { return {-1, seconds}; }

// The chosen source picture, scaled to the output size as 4:2:0.
bool SourcePicture(const std::string& path, PictureChoice choice, test::Picture& picture)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return false;
    InputFilePtr ic(raw);
    if (avformat_find_stream_info(ic.get(), nullptr) < 0)
        return false;
    const int stream = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return false;
    const AVCodec* codec = avcodec_find_decoder(ic->streams[stream]->codecpar->codec_id);
    CodecContextPtr dec(avcodec_alloc_context3(codec));
    if (!codec || !dec || avcodec_parameters_to_context(dec.get(), ic->streams[stream]->codecpar) < 0)
        return false;
    dec->pkt_timebase = ic->streams[stream]->time_base;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return false;
    const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    // A millisecond early, so that a picture exactly at the time is not lost to rounding.
    const int64_t wanted = av_rescale_q(
        fileStart + static_cast<int64_t>(choice.seconds * 1e6) - 1000, AV_TIME_BASE_Q, ic->streams[stream]->time_base);
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    int seen = 0;
    bool draining = false;
    while (true) {
        if (!draining) {
            const int rc = av_read_frame(ic.get(), pkt.get());
            if (rc < 0) {
                draining = true;
                avcodec_send_packet(dec.get(), nullptr);
            } else {
                if (pkt->stream_index == stream)
                    avcodec_send_packet(dec.get(), pkt.get());
                av_packet_unref(pkt.get());
            }
        }
        while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
            const int64_t ts = frame->best_effort_timestamp;
            const bool chosen = choice.number >= 0 ? seen++ == choice.number : ts != AV_NOPTS_VALUE && ts >= wanted;
            if (!chosen) {
                av_frame_unref(frame.get());
                continue;
            }
            picture.width = kOutputWidth;
            picture.height = kOutputHeight;
            picture.y.assign(static_cast<size_t>(kOutputWidth) * kOutputHeight, 0);
            picture.u.assign(static_cast<size_t>(kOutputWidth / 2) * (kOutputHeight / 2), 0);
            picture.v.assign(picture.u.size(), 0);
            SwsPtr sws(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                kOutputWidth, kOutputHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!sws)
                return false;
            uint8_t* planes[4] = {picture.y.data(), picture.u.data(), picture.v.data(), nullptr};
            const int strides[4] = {kOutputWidth, kOutputWidth / 2, kOutputWidth / 2, 0};
            sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            return true;
        }
        if (draining)
            return false;
    }
}

struct TimingCase {
    const char* name;
    test::ClipSpec clip;
    const char* extension;
    double trimStart;  // content seconds; the trim lasts kTrimLength
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

constexpr double kTrimLength = 1.6;
// Measured on these clips (176x144, H.263 at 768 kbit/s): the right picture gives 42-44 dB, the
// picture before it 14-21 dB, the one five pictures on 12-14 dB. Half the smallest gap:
constexpr double kNeighbourMarginDb = 10.0;

test::ClipSpec MpegPs(double seconds, double clock)
{
    test::ClipSpec clip = test::presetClip(test::ClipKind::MpegPs);
    clip.durationSec = seconds;
    clip.clockStartSec = clock;
    return clip;
}

test::ClipSpec MpegTs(double seconds, double clock)
{
    test::ClipSpec clip = MpegPs(seconds, clock);
    clip.container = "mpegts";
    clip.videoCodec = "mpeg2video";
    return clip;
}

// Where the clocks jump: on a picture (25 fps) and on an MP2 frame (1152 samples at 44100 Hz), so
// that both recordings hold whole frames of sound and the content is exactly the clip's length.
constexpr double kJumpAt = 3.84;

test::ClipSpec Jumping(test::ClipSpec clip, double at, double by)
{
    clip.jumpAtSec = at;
    clip.jumpBySec = by;
    return clip;
}

test::ClipSpec Avi(double seconds, int gopSize)
{
    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    clip.durationSec = seconds;
    clip.gopSize = gopSize;
    return clip;
}

test::ClipSpec PhoneClip(double seconds)
{
    test::ClipSpec clip = test::presetClip(test::ClipKind::Mp4);
    clip.durationSec = seconds;
    clip.variableFrameRate = true;
    return clip;
}

std::vector<TimingCase> Cases()
{
    return {
        {"mpegps_clock_half_second", MpegPs(8, 0), ".mpg", 4.2},
        {"mpegps_clock_100s", MpegPs(6, 100), ".mpg", 4.2},
        {"mpegps_clock_10h", MpegPs(6, 36000), ".mpg", 2.6},
        {"mpegts_clock_wraps", MpegTs(8, kTsClockWrap - 3), ".ts", 4.2},
        {"mpegts_jump_forward_60s", Jumping(MpegTs(8, 0), kJumpAt, 60), ".ts", 5.0},
        {"mpegps_jump_back_2s", Jumping(MpegPs(8, 0), kJumpAt, -2), ".mpg",
            3.6},  // across the jump; the probe says 5.4 s
        {"mp4_variable_rate", PhoneClip(60), ".mp4", 30.0},
    };
}

// The source has a picture every output frame: the first picture of a trim must be the one
// shown at its start (`atStart`), not the one before it (`before`), nor a later one held still
// (`later`, five pictures on). Measured on these clips: see the note at kNeighbourMarginDb.
void ExpectOpensOn(const std::string& source, const std::string& output, PictureChoice atStart, PictureChoice before,
    PictureChoice later)
{
    test::Picture got, expected, previous, afterwards;
    ASSERT_TRUE(test::DecodePicture(output, 0, got));
    ASSERT_TRUE(SourcePicture(source, atStart, expected));
    ASSERT_TRUE(SourcePicture(source, before, previous));
    ASSERT_TRUE(SourcePicture(source, later, afterwards));
    const double psnr = test::LumaPsnr(got, expected);
    const double beforePsnr = test::LumaPsnr(got, previous);
    const double laterPsnr = test::LumaPsnr(got, afterwards);
    testing::Test::RecordProperty("first_picture_psnr", std::to_string(psnr));
    testing::Test::RecordProperty("picture_before_psnr", std::to_string(beforePsnr));
    testing::Test::RecordProperty("later_picture_psnr", std::to_string(laterPsnr));
    std::printf("[ pictures ] first %.1f dB, the one before %.1f dB, five on %.1f dB\n", psnr, beforePsnr, laterPsnr);
    EXPECT_GT(psnr, 28.0);
    EXPECT_GT(psnr, beforePsnr + kNeighbourMarginDb) << "opens on the picture before the start";
    EXPECT_GT(psnr, laterPsnr + kNeighbourMarginDb) << "opens on a later picture";
}

// Adds the source as the list does and converts [start, end) of it (end < 0: to the end of the
// list entry) with `threads` decoder threads, as the window's run does. Returns the engine's result.
int ConvertAsTheWindowDoes(const std::string& source, double start, double end, int threads, const std::string& output)
{
    ConversionJob job;
    MediaFileInfo info;
    std::memset(&info, 0, sizeof info);
    EXPECT_TRUE(job.ProbeFile(source.c_str(), &info));
    const SourceRange range = WholeSourceRange(info);
    EXPECT_EQ(range.start, 0.0);
    job.m_dSourceDuration = range.duration;
    job.m_dStartTime = start;
    job.m_dEndTime = end < 0 ? range.end : end;
    job.SetSourcePath(source.c_str());
    job.SetOutputPath(output.c_str());
    job.SetFrameSize(kOutputWidth, kOutputHeight);
    job.m_dFrameRate = kOutputFps;
    job.m_nVideoBitrate = 768;
    job.m_nSampleRate = 8000;
    job.m_nChannels = 1;
    job.m_nAudioBitrate = 12;
    std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "h263");
    job.SetDecoderThreads(threads);
    testing::internal::CaptureStderr();
    const int result = job.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, kEngineDone) << err;
    return result;
}

class SourceTimingTest : public testing::TestWithParam<TimingCase> {
protected:
    std::string Source()
    {
        const TimingCase& c = GetParam();
        const std::string path = test::TestFolder() + "/timing_" + c.name + c.extension;
        std::string error;
        EXPECT_EQ(test::makeClip(c.clip, path, &error), 0) << error;
        return path;
    }

    std::string Convert(const std::string& source, double start, double end, int threads, const std::string& tag)
    {
        const std::string output = test::TestFolder() + "/timing_" + GetParam().name + "_" + tag + ".3gp";
        EXPECT_EQ(ConvertAsTheWindowDoes(source, start, end, threads, output), kEngineDone);
        return output;
    }
};

TEST_P(SourceTimingTest, WholeFileConvertsWholeWithSoundInStep)
{
    const TimingCase& c = GetParam();
    const std::string source = Source();
    const std::string one = Convert(source, 0, -1, 1, "whole_1");
    const StreamLengths out = LengthsOf(one);
    const double content = c.clip.durationSec;
    RecordProperty("video_seconds", std::to_string(out.video));
    RecordProperty("audio_seconds", std::to_string(out.audio));
    EXPECT_NEAR(out.video, content, kOutputFrame * 1.01) << "video";
    EXPECT_NEAR(out.audio, content, kOutputFrame * 1.01) << "audio";
    EXPECT_NEAR(out.video, out.audio, kOutputFrame * 1.01) << "sound and picture drift apart";

    const std::string four = Convert(source, 0, -1, 4, "whole_4");
    EXPECT_EQ(test::FileBytes(one), test::FileBytes(four)) << "decoder threads changed the output";
}

TEST_P(SourceTimingTest, TrimConvertsItsRangeFromThePictureAtItsStart)
{
    const TimingCase& c = GetParam();
    const std::string source = Source();
    const std::string one = Convert(source, c.trimStart, c.trimStart + kTrimLength, 1, "trim_1");
    const StreamLengths out = LengthsOf(one);
    EXPECT_NEAR(out.video, kTrimLength, kOutputFrame * 1.01) << "video";
    EXPECT_NEAR(out.audio, kTrimLength, kOutputFrame * 1.01) << "audio";

    if (!c.clip.variableFrameRate) {
        const int number = static_cast<int>(std::lround(c.trimStart * c.clip.fpsNum / c.clip.fpsDen));
        ExpectOpensOn(source, one, Numbered(number), Numbered(number - 1), Numbered(number + 5));
    }

    const std::string four = Convert(source, c.trimStart, c.trimStart + kTrimLength, 4, "trim_4");
    EXPECT_EQ(test::FileBytes(one), test::FileBytes(four)) << "decoder threads changed the output";
}

// The first picture of a trim, on AVI sources (whose pictures carry exact timestamps): with key
// pictures only, where a seek lands on the start itself, and with one key picture every 4 s,
// where decoding starts 1.2 s before the start and everything up to it must be dropped. Trimmed
// as the window does (a start before and after the input), and as people write it on the console
// (one start, before the input only): either way the output opens on the picture at the start and
// lasts the length asked, rather than holding the key picture still over the gap.
struct FirstPictureCase {
    const char* name;
    int gopSize;
    bool console;
};

void PrintTo(const FirstPictureCase& c, std::ostream* out) { *out << c.name; }

class FirstPictureTest : public testing::TestWithParam<FirstPictureCase> {};

TEST_P(FirstPictureTest, ATrimOpensOnThePictureAtItsStart)
{
    const FirstPictureCase& c = GetParam();
    constexpr double kStart = 5.2;
    const std::string source = test::TestFolder() + "/first_picture_gop" + std::to_string(c.gopSize) + ".avi";
    std::string error;
    ASSERT_EQ(test::makeClip(Avi(8, c.gopSize), source, &error), 0) << error;
    const std::string output = test::TestFolder() + "/first_picture_" + c.name + ".3gp";
    if (c.console) {
        const std::string start = std::to_string(kStart), length = std::to_string(kTrimLength);
        const char* const argv[] = {"velmora-engine", "-ss", start.c_str(), "-i", source.c_str(), "-t", length.c_str(),
            "-s", "176x144", "-r", "25", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-y", output.c_str()};
        testing::internal::CaptureStderr();
        const int result = EngineMain(static_cast<int>(std::size(argv)), argv);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, kEngineDone) << err;
    } else {
        ASSERT_EQ(ConvertAsTheWindowDoes(source, kStart, kStart + kTrimLength, 1, output), kEngineDone);
    }

    const StreamLengths out = LengthsOf(output);
    EXPECT_NEAR(out.video, kTrimLength, kOutputFrame * 1.01) << "video";
    EXPECT_NEAR(out.audio, kTrimLength, kOutputFrame * 1.01) << "audio";
    ExpectOpensOn(source, output, ShownAt(kStart), ShownAt(kStart - kOutputFrame), ShownAt(kStart + 5 * kOutputFrame));
}

INSTANTIATE_TEST_SUITE_P(Avi, FirstPictureTest,
    testing::Values(FirstPictureCase{"intra_only", 1, false}, FirstPictureCase{"long_gop", 100, false},
        FirstPictureCase{"intra_only_console", 1, true}, FirstPictureCase{"long_gop_console", 100, true}),
    [](const testing::TestParamInfo<FirstPictureCase>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Clips, SourceTimingTest, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<TimingCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora
