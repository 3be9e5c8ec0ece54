/*
 * Measures how close a converted file's pictures are to its source's, by brightness alone. Two
 * readers decode output and source side by side and scale both to the output's frame size as 8-bit
 * gray, so the planes compare byte by byte. The comparison walks the output's pictures and moves a
 * window of three source pictures (previous, current, next) along by time. Each output picture is
 * scored against the best match in that window, and the scores are averaged. A reader must be
 * opened successfully before its size or pictures are asked for.
 */
#include "bench/size_limit/picture_psnr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/av_handles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace velmora::bench {

namespace {

// Decodes the first video stream picture by picture, each scaled to a given luma size.
class PictureReader {
public:
    bool Open(const std::string& path)
    {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
            return false;
        // The handle takes the context at once, so the early returns below release it; raw remains
        // a plain alias.
        input_.reset(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0)
            return false;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec)
            return false;
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), raw->streams[stream_]->codecpar) < 0 ||
            avcodec_open2(decoder_.get(), codec, nullptr) < 0)
            return false;
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        return packet_ && frame_;
    }

    int Width() const { return decoder_->width; }
    int Height() const { return decoder_->height; }

    // The next picture's luma at width x height and its time in seconds; false at the end.
    bool Next(int width, int height, std::vector<uint8_t>& luma, double& seconds)
    {
        // Asks the decoder for a picture first and feeds it a packet only when it has none, since
        // one packet may yield no picture or several.
        while (true) {
            const int got = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (got == 0)
                return Convert(width, height, luma, seconds);
            if (got == AVERROR_EOF)
                return false;
            // Once the input has ended there is nothing more to feed, so a decoder that gives
            // neither a picture nor its end mark must not keep the loop going.
            if (ended_)
                return false;
            if (av_read_frame(input_.get(), packet_.get()) < 0) {
                ended_ = true;
                // A null packet makes the decoder hand out the pictures it still holds back;
                // without it the last ones could be lost.
                avcodec_send_packet(decoder_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == stream_)
                avcodec_send_packet(decoder_.get(), packet_.get());
            // The same packet is reused for the next read, so it is released here whichever stream
            // it belonged to.
            av_packet_unref(packet_.get());
        }
    }

private:
    bool Convert(int width, int height, std::vector<uint8_t>& luma, double& seconds)
    {
        const AVRational base = input_->streams[stream_]->time_base;
        const int64_t pts = frame_->best_effort_timestamp;
        // Timestamps count in the stream's time base: 50 at 1/25 is 2.0 seconds.
        seconds = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(base);
        // Built anew for each picture from the frame's own size and format, so a change in
        // mid-stream is followed.
        scaler_.reset(sws_getContext(frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), width,
            height, AV_PIX_FMT_GRAY8, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler_)
            return false;
        // Rows are packed without padding, which Psnr and Ssim rely on when they index the plane.
        luma.assign(static_cast<size_t>(width) * height, 0);
        uint8_t* planes[4] = {luma.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width, 0, 0, 0};
        sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
        av_frame_unref(frame_.get());
        return true;
    }

    InputFilePtr input_;
    CodecContextPtr decoder_;
    PacketPtr packet_;
    FramePtr frame_;
    SwsPtr scaler_;
    int stream_ = -1;
    bool ended_ = false;
};

// Expects two planes of the same nonzero size. A difference of 5 in every pixel gives a mean
// square of 25 and 34.15 dB; identical planes would divide by zero, so they get the cap directly.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    return mse <= 0 ? 99.0 : std::min(99.0, 10.0 * std::log10(255.0 * 255.0 / mse));
}

// Mean SSIM over 8 x 8 windows, stepping 4 pixels.
double Ssim(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height)
{
    // These keep the quotient defined on flat windows: two all-black ones score exactly 1.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    // Only whole windows count: 176 x 144 has 43 across and 35 down, 1505 in all. A picture under
    // 8 pixels either way has none and scores 0.
    for (int y = 0; y + 8 <= height; y += 4) {
        for (int x = 0; x + 8 <= width; x += 4) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) {
                    const size_t at = static_cast<size_t>(y + j) * width + x + i;
                    const double va = a[at], vb = b[at];
                    sa += va;
                    sb += vb;
                    saa += va * va;
                    sbb += vb * vb;
                    sab += va * vb;
                }
            }
            const double n = 64, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    }
    return windows > 0 ? total / windows : 0;
}

}  // namespace

double LumaPsnr(const std::string& source, const std::string& output) { return CompareLuma(source, output).psnr; }

LumaQuality CompareLuma(const std::string& source, const std::string& output)
{
    LumaQuality quality;
    PictureReader out;
    PictureReader src;
    if (!out.Open(output) || !src.Open(source))
        return quality;
    const int w = out.Width();
    const int h = out.Height();
    std::vector<uint8_t> outLuma, prevLuma, srcLuma, nextLuma;
    double outTime = 0, srcTime = 0, nextTime = 0;
    if (!src.Next(w, h, srcLuma, srcTime))
        return quality;
    // The first picture has no predecessor, so a copy of itself fills that place.
    prevLuma = srcLuma;
    bool haveNext = src.Next(w, h, nextLuma, nextTime);
    // Source times are taken relative to its first picture, so a source whose clock starts late
    // still lines up with the output.
    const double firstSource = srcTime;
    double total = 0, totalSsim = 0;
    int count = 0;
    while (out.Next(w, h, outLuma, outTime)) {
        // The source picture on screen at the output picture's time; a frame-rate change may
        // take its neighbour, so the best of the three counts.
        while (haveNext && nextTime - firstSource <= outTime + 1e-3) {
            // Swapping passes the buffers along without copying pixels. With a 25 fps source and
            // an output picture at 0.08 s, the window ends up holding 0.04, 0.08 and 0.12.
            prevLuma.swap(srcLuma);
            srcLuma.swap(nextLuma);
            srcTime = nextTime;
            haveNext = src.Next(w, h, nextLuma, nextTime);
        }
        const std::vector<uint8_t>* shown = &srcLuma;
        double best = Psnr(outLuma, srcLuma);
        // After the source's last picture nextLuma holds old pixels, so the current picture stands
        // in; being equal, it cannot win the strict comparison below.
        for (const std::vector<uint8_t>* other : {&prevLuma, haveNext ? &nextLuma : &srcLuma}) {
            const double psnr = Psnr(outLuma, *other);
            if (psnr > best) {
                best = psnr;
                shown = other;
            }
        }
        total += best;
        // SSIM is taken on the picture PSNR chose, so both figures describe the same pair.
        totalSsim += Ssim(outLuma, *shown, w, h);
        ++count;
    }
    if (count > 0) {
        quality.psnr = total / count;
        quality.ssim = totalSsim / count;
    }
    return quality;
}

}  // namespace velmora::bench
