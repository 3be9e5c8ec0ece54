// "2 Pass Encode" through the front end: a first engine run that only gathers statistics, then
// the real pass. The file keeps to the bit rate (about the one-pass size) with at least the
// one-pass quality, measured as the PSNR of the luma against the source scaled to the output size.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/av_handles.h"
#include "engine/job/conversion_job.h"
#include "engine/engine_main.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kOutW = 176, kOutH = 144;
constexpr int kFps = 15;
constexpr double kSeconds = 30.0;  // long enough for the rate controls to settle

using LumaPicture = std::vector<uint8_t>;

// Every picture of the file's first video stream, as luma scaled to width x height.
std::vector<LumaPicture> DecodeAllLuma(const std::string& path, int width, int height)
{
    std::vector<LumaPicture> pictures;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return pictures;
    InputFilePtr fc(raw);
    const AVCodec* codec = nullptr;
    if (avformat_find_stream_info(fc.get(), nullptr) < 0)
        return pictures;
    const int stream = av_find_best_stream(fc.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return pictures;
    CodecContextPtr dec(avcodec_alloc_context3(codec));
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!dec || !pkt || !frame || avcodec_parameters_to_context(dec.get(), fc->streams[stream]->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0)
        return pictures;
    SwsPtr sws;
    auto take = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
            sws.reset(sws_getCachedContext(sws.release(), frame->width, frame->height,
                static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_GRAY8, SWS_BICUBIC, nullptr,
                nullptr, nullptr));
            LumaPicture luma(static_cast<size_t>(width) * height);
            uint8_t* dst[4] = {luma.data(), nullptr, nullptr, nullptr};
            int stride[4] = {width, 0, 0, 0};
            sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, stride);
            pictures.push_back(std::move(luma));
        }
    };
    while (av_read_frame(fc.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(dec.get(), pkt.get()) >= 0)
            take();
        av_packet_unref(pkt.get());
    }
    avcodec_send_packet(dec.get(), nullptr);
    take();
    return pictures;
}

// Mean PSNR (dB) of the luma over the pictures both sequences have.
double LumaPsnr(const std::vector<LumaPicture>& reference, const std::vector<LumaPicture>& test)
{
    const size_t count = std::min(reference.size(), test.size());
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        double squared = 0;
        for (size_t k = 0; k < reference[i].size(); ++k) {
            const double d = static_cast<double>(reference[i][k]) - test[i][k];
            squared += d * d;
        }
        const double mse = std::max(squared / static_cast<double>(reference[i].size()), 1e-3);
        sum += 10.0 * std::log10(255.0 * 255.0 / mse);
    }
    return count ? sum / static_cast<double>(count) : 0;
}

struct Measured {
    int result = -1;
    uintmax_t bytes = 0;
    double psnr = 0;
    size_t pictures = 0;
    std::string log;
};

class TwoPassTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::path(test::TestFolder()) / "two_pass";
        fs::create_directories(s_dir);
        test::ClipSpec clip;
        clip.container = "avi";
        clip.videoCodec = "mpeg4";
        clip.videoBitrate = 4000000;
        clip.width = 320;
        clip.height = 240;
        clip.fpsNum = kFps;
        clip.durationSec = kSeconds;
        clip.sampleRate = 22050;
        clip.channels = 1;
        s_source = (s_dir / "source.avi").string();
        std::string error;
        ASSERT_EQ(test::makeClip(clip, s_source, &error), 0) << error;
        s_reference = DecodeAllLuma(s_source, kOutW, kOutH);
    }

    static Measured Convert(const char* codec, int kbits, bool twoPass, const std::string& name)
    {
        ConversionJob job;
        const std::string output = (s_dir / name).string();
        job.SetSourcePath(s_source.c_str());
        job.SetOutputPath(output.c_str());
        job.SetFrameSize(kOutW, kOutH);
        job.m_dFrameRate = kFps;
        job.m_nVideoBitrate = kbits;
        job.m_nSampleRate = 8000;
        job.m_nChannels = 1;
        job.m_nAudioBitrate = 12;
        job.m_dEndTime = kSeconds;
        job.m_bTwoPass = twoPass;
        std::snprintf(job.m_szVideoCodec, sizeof job.m_szVideoCodec, "%s", codec);
        Measured m;
        testing::internal::CaptureStderr();
        m.result = job.Run();
        m.log = testing::internal::GetCapturedStderr();
        std::error_code ec;
        m.bytes = fs::file_size(output, ec);
        const std::vector<LumaPicture> decoded = DecodeAllLuma(output, kOutW, kOutH);
        m.pictures = decoded.size();
        m.psnr = LumaPsnr(s_reference, decoded);
        return m;
    }

    static fs::path s_dir;
    static std::string s_source;
    static std::vector<LumaPicture> s_reference;
};

fs::path TwoPassTest::s_dir;
std::string TwoPassTest::s_source;
std::vector<LumaPicture> TwoPassTest::s_reference;

TEST_F(TwoPassTest, KeepsTheBitRateWithAtLeastOnePassQualityForBothCodecs)
{
    ASSERT_EQ(s_reference.size(), static_cast<size_t>(kSeconds * kFps));
    struct Case {
        const char* codec;
        int kbits;
    };
    const Case cases[] = {{"h263", 100}, {"h263", 300}, {"mpeg4", 100}, {"mpeg4", 300}};
    std::printf("\ncodec  kbit/s  one-pass bytes  two-pass bytes  ratio  one-pass PSNR  two-pass PSNR\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " at " + std::to_string(c.kbits) + " kbit/s");
        const std::string stem = std::string(c.codec) + "_" + std::to_string(c.kbits);
        const std::string statistics = ConversionJob().TwoPassLogPrefix() + "-0.log";
        fs::remove(statistics);
        const Measured one = Convert(c.codec, c.kbits, false, stem + "_one.3gp");
        const Measured two = Convert(c.codec, c.kbits, true, stem + "_two.3gp");
        ASSERT_EQ(one.result, kEngineDone) << one.log;
        ASSERT_EQ(two.result, kEngineDone) << two.log;
        // What the settings ask for: video and AMR audio (12.2 kbit/s) over the whole clip.
        const double asked = (c.kbits + 12.2) * 1000 / 8 * kSeconds;
        const double ratio = static_cast<double>(two.bytes) / static_cast<double>(one.bytes);
        std::printf("%-6s %6d  %14ju  %14ju  %5.2f  %10.2f dB  %10.2f dB  (asked for %.0f bytes)\n", c.codec, c.kbits,
            one.bytes, two.bytes, ratio, one.psnr, two.psnr, asked);
        // The file keeps to the rate: about the one-pass size, or about the size asked for where
        // the one-pass rate control overshoots it on a clip this short.
        const bool nearOnePass = std::fabs(ratio - 1.0) <= 0.10;
        const bool nearAsked = std::fabs(static_cast<double>(two.bytes) / asked - 1.0) <= 0.10;
        EXPECT_TRUE(nearOnePass || nearAsked) << two.bytes << " bytes";
        // Spending about the one-pass bits or more, it gives at least the one-pass picture
        // quality (0.1 dB is what 3 % fewer bits cost).
        if (two.bytes >= one.bytes * 0.97) {
            EXPECT_GE(two.psnr, one.psnr - 0.1);
        }
        EXPECT_EQ(two.pictures, one.pictures);
        EXPECT_EQ(two.log.find("made in one pass"), std::string::npos) << two.log;
        // The statistics stay for whoever wants to look at them.
        EXPECT_GT(test::FileBytes(statistics).size(), 100u);
        // Nothing of the first pass is left behind but the statistics.
        EXPECT_FALSE(fs::exists(ConversionJob().TwoPassLogPrefix() + "-firstpass.3gp"));
    }
}

TEST_F(TwoPassTest, RateBelowWhatTheSecondPassCanReachStillMakesTheFileInOnePass)
{
    // Far below what H.263 needs even at its coarsest quantiser: the second pass gives up.
    const Measured two = Convert("h263", 16, true, "h263_16_two.3gp");
    EXPECT_EQ(two.result, kEngineDone) << two.log;
    EXPECT_NE(two.log.find("the file is made in one pass"), std::string::npos) << two.log;
    EXPECT_EQ(two.pictures, s_reference.size());
    EXPECT_GT(two.psnr, 20.0);
}

}  // namespace
}  // namespace velmora
