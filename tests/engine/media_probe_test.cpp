// The front end's file probe and stream descriptions, on clips made for the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/av_handles.h"
#include "engine/job/conversion_job.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::ClipSpec;
using test::makeClip;

// Puts the streams of several clips side by side into one Matroska file (packets copied).
bool JoinStreams(const std::vector<std::string>& inputs, const std::string& output)
{
    // Owns the inputs opened so far, so each early return closes them.
    std::vector<InputFilePtr> files;
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "matroska", output.c_str()) < 0)
        return false;
    OutputFilePtr out(raw);
    // For each input, the output index of its first stream. Two clips of one stream each give 0
    // and 1.
    std::vector<int> firstOutputStream;
    for (const std::string& input : inputs) {
        AVFormatContext* in = nullptr;
        if (avformat_open_input(&in, input.c_str(), nullptr, nullptr) < 0)
            return false;
        // Ownership passes on before the next call that can fail. A failed avformat_open_input
        // leaves nothing to free.
        files.emplace_back(in);
        if (avformat_find_stream_info(in, nullptr) < 0)
            return false;
        // Must be read before this input's own streams are added to the count.
        firstOutputStream.push_back(static_cast<int>(out->nb_streams));
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            AVStream* stream = avformat_new_stream(out.get(), nullptr);
            if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) < 0)
                return false;
            // A tag from the source container may not be valid in Matroska; zero lets the muxer
            // choose its own.
            stream->codecpar->codec_tag = 0;
            // Only a suggestion: writing the header may replace it, which is why the packets below
            // are rescaled to the value the output stream holds by then.
            stream->time_base = in->streams[i]->time_base;
            // Belongs to the stream and not to codecpar, so the parameter copy above does not
            // bring it along.
            stream->avg_frame_rate = in->streams[i]->avg_frame_rate;
        }
    }
    // The order is fixed: the file must be open before the header is written, and the header
    // written before any packet.
    if (avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out.get(), nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    // Inputs are read one after the other, not by time; av_interleaved_write_frame queues packets
    // and puts them in order.
    for (size_t f = 0; f < files.size(); ++f) {
        while (av_read_frame(files[f].get(), packet.get()) >= 0) {
            // Fetched before stream_index is shifted, because it is still an index into the input
            // here.
            const AVRational from = files[f]->streams[packet->stream_index]->time_base;
            packet->stream_index += firstOutputStream[f];
            av_packet_rescale_ts(packet.get(), from, out->streams[packet->stream_index]->time_base);
            // Takes over the packet's data and leaves the packet blank, so the same one can be
            // used for the next read.
            if (av_interleaved_write_frame(out.get(), packet.get()) < 0)
                return false;
        }
    }
    // Also writes out the packets still waiting in the interleaving queue.
    return av_write_trailer(out.get()) >= 0;
}

class MediaProbeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = fs::path(testing::TempDir()) / ("velmora_probe_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Returns the path even if the clip could not be made. ASSERT needs a void function, so the
    // failure is only recorded and the caller goes on.
    std::string Make(ClipSpec clipSpec, const std::string& name)
    {
        const std::string path = (m_dir / name).string();
        std::string error;
        EXPECT_EQ(makeClip(clipSpec, path, &error), 0) << error;
        return path;
    }

    static ClipSpec Audio(int channels)
    {
        ClipSpec clipSpec;
        clipSpec.container = "wav";
        // An empty codec name leaves that kind of stream out; Video() does the same with the
        // sound.
        clipSpec.videoCodec.clear();
        clipSpec.audioCodec = "pcm_s16le";
        clipSpec.sampleRate = 44100;
        clipSpec.channels = channels;
        clipSpec.durationSec = 0.5;
        return clipSpec;
    }

    static ClipSpec Video(int width, int height, int fpsNum, int fpsDen)
    {
        ClipSpec clipSpec;
        clipSpec.container = "avi";
        clipSpec.audioCodec.clear();
        clipSpec.width = width;
        clipSpec.height = height;
        clipSpec.fpsNum = fpsNum;
        clipSpec.fpsDen = fpsDen;
        clipSpec.durationSec = 0.4;
        return clipSpec;
    }

    fs::path m_dir;
};

TEST_F(MediaProbeTest, StereoPcmIsDescribedWithItsRealBitRate)
{
    const std::string path = Make(Audio(2), "stereo.wav");
    ConversionJob job;
    MediaFileInfo info{};
    info.width = 7;  // no video stream: left as provided
    ASSERT_TRUE(job.ProbeFile(path.c_str(), &info));
    // The rate follows from the format: 44100 × 2 channels × 16 bits is 1,411,200 bits, shown as
    // 1411 kb/s.
    EXPECT_STREQ(info.stream_texts[0], "Audio: pcm_s16le, 44100 Hz, stereo, 1411 kb/s");
    EXPECT_STREQ(info.stream_texts[1], "");
    EXPECT_EQ(info.stream_count, 1);
    EXPECT_STREQ(info.filename, path.c_str());
    EXPECT_STREQ(info.format_name, "wav");
    // The size is in whole kilobytes: the integer division drops the remainder before the
    // conversion to float.
    EXPECT_EQ(info.size, static_cast<float>(fs::file_size(path) / 1024));
    EXPECT_NEAR(info.duration, 0.5, 0.05);
    EXPECT_NEAR(info.bit_rate, 1411, 2);  // the container's figure counts its header too
    EXPECT_EQ(info.width, 7);
}

TEST_F(MediaProbeTest, SixChannelsReadFiveColonOne)
{
    const std::string path = Make(Audio(6), "six.wav");
    ConversionJob job;
    MediaFileInfo info{};
    ASSERT_TRUE(job.ProbeFile(path.c_str(), &info));
    // 44100 × 6 × 16 is 4,233,600 bits per second, cut to 4233.
    EXPECT_STREQ(info.stream_texts[0], "Audio: pcm_s16le, 44100 Hz, 5:1, 4233 kb/s");
}

TEST_F(MediaProbeTest, VideoStreamGivesSizeRateAndText)
{
    ClipSpec clipSpec = Video(320, 240, 25, 1);
    const std::string path = Make(clipSpec, "video.avi");
    ConversionJob job;
    MediaFileInfo info{};
    ASSERT_TRUE(job.ProbeFile(path.c_str(), &info));
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_FLOAT_EQ(info.frame_rate, 25.0f);
    // With position 0, rfind can match only at the very start, so this tests a prefix. The bit
    // rate that may follow depends on the encoder and is left open.
    EXPECT_EQ(std::string(info.stream_texts[0]).rfind("Video: mpeg4, 320X240, 25.00 fps", 0), 0u)
        << info.stream_texts[0];
    EXPECT_STREQ(info.format_name, "avi");
}

TEST_F(MediaProbeTest, LastVideoStreamGivesTheFrameFigures)
{
    const std::string first = Make(Video(160, 120, 25, 1), "first.avi");
    // Differs from the first clip in size and rate, so the figures below show which of the two
    // streams they came from.
    const std::string second = Make(Video(320, 240, 30000, 1001), "second.avi");
    const std::string joined = (m_dir / "two.mkv").string();
    ASSERT_TRUE(JoinStreams({first, second}, joined));
    ConversionJob job;
    MediaFileInfo info{};
    ASSERT_TRUE(job.ProbeFile(joined.c_str(), &info));
    EXPECT_EQ(info.stream_count, 2);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    // 30000/1001 is about 29.97.
    EXPECT_NEAR(info.frame_rate, 29.97, 0.01);
    EXPECT_EQ(std::string(info.stream_texts[0]).rfind("Video: mpeg4, 160X120, 25.00 fps", 0), 0u)
        << info.stream_texts[0];
    EXPECT_EQ(std::string(info.stream_texts[1]).rfind("Video: mpeg4, 320X240, 29.97 fps", 0), 0u)
        << info.stream_texts[1];
}

TEST_F(MediaProbeTest, TwelveStreamsFillTenTexts)
{
    ClipSpec clipSpec;
    clipSpec.container = "matroska";
    clipSpec.width = 64;
    clipSpec.height = 48;
    // Two video and ten audio streams make the twelve.
    clipSpec.videoStreams = 2;
    clipSpec.audioCodec = "pcm_s16le";
    clipSpec.audioStreams = 10;
    clipSpec.channels = 1;
    clipSpec.sampleRate = 8000;
    clipSpec.durationSec = 0.2;
    const std::string path = Make(clipSpec, "twelve.mkv");
    ConversionJob job;
    MediaFileInfo info{};
    ASSERT_TRUE(job.ProbeFile(path.c_str(), &info));
    // The count covers all streams, including those for which there is no text.
    EXPECT_EQ(info.stream_count, 12);
    // Texts 0 and 1 belong to the video streams. The eight checked here are the first eight audio
    // streams; the last two find no place. 8000 × 16 bits mono is 128 kb/s.
    for (int i = 2; i < 10; ++i)
        EXPECT_STREQ(info.stream_texts[i], "Audio: pcm_s16le, 8000 Hz, mono, 128 kb/s") << i;
}

TEST_F(MediaProbeTest, MissingOrUnreadableFileFails)
{
    ConversionJob job;
    MediaFileInfo info{};
    EXPECT_FALSE(job.ProbeFile((m_dir / "missing.avi").c_str(), &info));
    const std::string junk = (m_dir / "junk.avi").string();
    // Random bytes under a film's extension: the name alone must not be enough for the probe to
    // succeed.
    ASSERT_TRUE(test::writeRandomFile(junk, 4096));
    EXPECT_FALSE(job.ProbeFile(junk.c_str(), &info));
}

struct DescribeCase {
    const char* label;
    AVMediaType type;
    AVCodecID id;
    // Matters where the codec is unknown: the text then shows the tag, as letters if they are
    // printable ("ABCD") and otherwise as a hexadecimal number (0x0055).
    unsigned tag;
    // Chooses the encoder's view, which adds the pass and, for video, the quantiser range, and can
    // change the codec's name: amrnb against libopencore_amrnb.
    bool encode;
    const char* text;
};

TEST(DescribeStreamTest, DescribesEachKindOfStream)
{
    // One set of context values serves all rows, so differences in the text come from type, codec,
    // tag and side. PCM ignores the 64000 set below and is computed: 8000 × 3 channels × 8 bits is
    // 192 kb/s.
    const DescribeCase cases[] = {
        {"encoder side", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H263, 0, true,
            "Video: h263 (hq), 176X144, 15.00 fps, q=2-31, pass 1, 64 kb/s"},
        {"unknown video codec", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_NONE, MKTAG('A', 'B', 'C', 'D'), false,
            "Video: ABCD (hq), 176X144, 15.00 fps, 64 kb/s"},
        {"unknown audio codec", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_NONE, 0x55, false,
            "Audio: 0x0055, 8000 Hz, 3 channels, 64 kb/s"},
        {"AMR decoding", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AMR_NB, 0, false,
            "Audio: amrnb, 8000 Hz, 3 channels, 64 kb/s"},
        {"AMR encoding", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AMR_NB, 0, true,
            "Audio: libopencore_amrnb, 8000 Hz, 3 channels, pass 1, 64 kb/s"},
        {"8-bit PCM", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_U8, 0, false, "Audio: pcm_u8, 8000 Hz, 3 channels, 192 kb/s"},
        {"subtitles", AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_SUBRIP, 0, false, "Invalid Codec type 3"},
    };
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Allocated without a codec and never opened; the description has to work from the fields
        // alone.
        CodecContextPtr context(avcodec_alloc_context3(nullptr));
        context->codec_type = c.type;
        context->codec_id = c.id;
        context->codec_tag = c.tag;
        context->width = 176;
        context->height = 144;
        context->framerate = AVRational{15, 1};
        context->mb_decision = 2;
        context->qmin = 2;
        context->qmax = 31;
        context->flags |= AV_CODEC_FLAG_PASS1;
        context->bit_rate = 64000;
        context->sample_rate = 8000;
        // Three channels have no short name here, unlike mono, stereo or 5:1, so the number is
        // written out.
        av_channel_layout_default(&context->ch_layout, 3);
        char text[128];
        DescribeStream(context.get(), text, sizeof text, c.encode);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(DescribeStreamTest, StaysInsideASmallBuffer)
{
    CodecContextPtr context(avcodec_alloc_context3(nullptr));
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->codec_id = AV_CODEC_ID_MPEG4;
    context->width = 320;
    context->height = 240;
    context->framerate = AVRational{25, 1};
    char text[16];
    // The filler makes a write past the stated size visible.
    std::memset(text, 'x', sizeof text);
    // Says 12 although the array holds 16. That leaves room for the 11 characters of "Video: mpeg"
    // and the terminator, so text[12] is the first byte that must stay untouched.
    DescribeStream(context.get(), text, 12, false);
    EXPECT_STREQ(text, "Video: mpeg");
    EXPECT_EQ(text[12], 'x');
}

TEST_F(MediaProbeTest, FileThatStatesNoLengthIsMeasured)
{
    // Flash files carry no length in their header; the list must still show the real one.
    const std::string path = Make(test::presetClip(test::ClipKind::Swf), "clip.swf");
    ConversionJob job;
    MediaFileInfo info{};
    ASSERT_TRUE(job.ProbeFile(path.c_str(), &info));
    // The info starts at zero, so a length that was never filled in fails here.
    EXPECT_NEAR(info.duration, 1.0, 0.1);
}

}  // namespace
}  // namespace velmora
