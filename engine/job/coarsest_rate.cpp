/*
 * Estimates the bit rate an encoder produces at its coarsest quantiser by decoding three short
 * stretches of the source, scaling them and encoding them in memory. OpenEncoder fixes the
 * quantiser, so the packet sizes show the cost of the pictures; nothing is written to disk.
 * MeasureCoarsestVideoKbps drives the seeking, decoding and picture selection and, after each
 * picture it sends, has Count add the packets to one Bits total shared by the stretches. The means
 * of key and other pictures are then weighted as a conversion of the whole range would mix them.
 */
#include "engine/job/coarsest_rate.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "base/av_handles.h"
#include "base/file_kind.h"
#include "engine/options/engine_options.h"
#include "engine/phone/level_hold.h"
#include "engine/phone/phone_level.h"
#include "engine/transcode/local_input.h"

namespace velmora {

namespace {

constexpr int kCoarsestQuantiser = 31;
constexpr double kStretchSeconds = 1;
constexpr int kWarmUpPictures = 3;

// Sums over all the stretches, in bits, with the number of pictures behind each sum so that means
// can be taken at the end.
struct Bits {
    double keyBits = 0;
    int keys = 0;
    double otherBits = 0;
    int others = 0;
};

CodecContextPtr OpenEncoder(const CoarsestRateAsk& ask)
{
    const AVCodec* codec = avcodec_find_encoder(ask.mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_H263);
    if (!codec)
        return nullptr;
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c)
        return nullptr;
    c->width = ask.width;
    c->height = ask.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // MPEG-4 keeps its time base within 16 bits.
    c->framerate = av_d2q(ask.frameRate, 65535);
    c->time_base = av_inv_q(c->framerate);
    // Fixed quantiser instead of rate control: the packet sizes are the result here, so no bit
    // rate may steer them.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = kCoarsestQuantiser * FF_QP2LAMBDA;
    c->max_b_frames = 0;
    c->thread_count = 1;
    // The decisions a conversion takes: they decide how little a picture costs at this quantiser.
    UseBestDecisions(c.get(), PhoneLevel{}, codec, EngineOptions{});
    // Set after UseBestDecisions, so that this interval is the one that holds.
    c->gop_size = 600;  // key pictures only where a stretch starts
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

// The packets of the picture just sent (the encoder holds none back without B pictures). The
// key picture forced where a stretch starts counts apart; key pictures the encoder chose itself
// (a scene change, which noise can look like) count with the others, as a conversion has them
// too. The first pictures after the forced one cost less than later ones and are left out.
void Count(AVCodecContext* encoder, AVPacket* packet, bool forcedKey, bool warmingUp, Bits& bits)
{
    while (avcodec_receive_packet(encoder, packet) == 0) {
        if (warmingUp) {
            // counted in neither
        } else if (forcedKey) {
            bits.keyBits += packet->size * 8.0;
            ++bits.keys;
        } else {
            bits.otherBits += packet->size * 8.0;
            ++bits.others;
        }
        av_packet_unref(packet);
    }
}

}  // namespace

// The handles own everything opened here, so each early return frees it. A failed seek or the end
// of the file is no error: the pictures counted up to then still give an answer.
double MeasureCoarsestVideoKbps(const CoarsestRateAsk& ask)
{
    if (ask.width <= 0 || ask.height <= 0 || ask.frameRate <= 0 || ask.end <= ask.start ||
        !SpecialFileKind(ask.path).empty())
        return 0;
    InputFilePtr input = OpenLocalInput(ask.path);
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0)
        return 0;
    const AVCodec* decoderCodec = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoderCodec, 0);
    if (stream < 0 || !decoderCodec)
        return 0;
    const AVStream* video = input->streams[stream];
    CodecContextPtr decoder(avcodec_alloc_context3(decoderCodec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), video->codecpar) < 0)
        return 0;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), decoderCodec, nullptr) < 0)
        return 0;
    CodecContextPtr encoder = OpenEncoder(ask);
    if (!encoder)
        return 0;

    PacketPtr packet(av_packet_alloc());
    PacketPtr coded(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    FramePtr scaled(av_frame_alloc());
    if (!packet || !coded || !decoded || !scaled)
        return 0;
    scaled->format = AV_PIX_FMT_YUV420P;
    scaled->width = ask.width;
    scaled->height = ask.height;
    if (av_frame_get_buffer(scaled.get(), 0) < 0)
        return 0;
    SwsPtr scaler;
    int64_t outputPts = 0;
    Bits bits;
    // At 15 pictures a second this is 3 + 15 = 18: picture 0 is the forced key, 1 to 3 are left
    // out, and 4 to 17 give 14 counted others.
    const int perStretch =
        kWarmUpPictures + std::max(5, static_cast<int>(std::lround(ask.frameRate * kStretchSeconds)));
    const double timeBase = av_q2d(video->time_base);
    // Streams need not start at zero. Adding this on seeking and subtracting it from timestamps
    // keeps the range in seconds from the stream's start.
    const double first = video->start_time != AV_NOPTS_VALUE ? video->start_time * timeBase : 0;

    for (const double share : {0.2, 0.5, 0.8}) {
        const double from = ask.start + (ask.end - ask.start) * share;
        const int64_t target = static_cast<int64_t>((first + from) / timeBase);
        // Tries first for a point at or before the target, so that decoding can run up to it; a
        // later point is taken only when that fails.
        if (avformat_seek_file(input.get(), stream, INT64_MIN, target, target, 0) < 0 &&
            avformat_seek_file(input.get(), stream, INT64_MIN, target, INT64_MAX, 0) < 0)
            break;
        avcodec_flush_buffers(decoder.get());
        int taken = 0;
        double nextSlot = from;
        bool keyNext = true;
        bool ended = false;
        while (taken < perStretch && !ended) {
            if (ask.cancel && ask.cancel->load())
                return 0;
            const int read = av_read_frame(input.get(), packet.get());
            // The null packet makes the decoder hand out the pictures it still holds; the stretch
            // then ends, perhaps short of its count.
            if (read < 0) {
                ended = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            } else {
                avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
            while (taken < perStretch && avcodec_receive_frame(decoder.get(), decoded.get()) == 0) {
                const int64_t pts = decoded->best_effort_timestamp;
                const double at = pts != AV_NOPTS_VALUE ? pts * timeBase - first : nextSlot;
                // Pictures at the output's rate, as the conversion keeps them.
                if (at + 0.5 / ask.frameRate < nextSlot || decoded->width <= 0) {
                    av_frame_unref(decoded.get());
                    continue;
                }
                nextSlot = std::max(nextSlot, at) + 1 / ask.frameRate;
                // sws_getCachedContext reuses or frees the context it is given, so the handle must
                // let go of it first.
                scaler.reset(sws_getCachedContext(scaler.release(), decoded->width, decoded->height,
                    static_cast<AVPixelFormat>(decoded->format), ask.width, ask.height, AV_PIX_FMT_YUV420P,
                    SWS_BICUBIC, nullptr, nullptr, nullptr));
                // The encoder may still hold a reference to the last picture's buffer, which must
                // not be overwritten.
                if (!scaler || av_frame_make_writable(scaled.get()) < 0) {
                    av_frame_unref(decoded.get());
                    return 0;
                }
                sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, scaled->data,
                    scaled->linesize);
                av_frame_unref(decoded.get());
                // Counts on across stretches, so the encoder sees rising timestamps although the
                // source jumps.
                scaled->pts = outputPts++;
                scaled->quality = encoder->global_quality;
                // The frame is reused, so the type must be reset after the forced key.
                scaled->pict_type = keyNext ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
                if (avcodec_send_frame(encoder.get(), scaled.get()) < 0)
                    return 0;
                Count(encoder.get(), coded.get(), keyNext, taken > 0 && taken <= kWarmUpPictures, bits);
                keyNext = false;
                ++taken;
            }
        }
        if (ended)
            avcodec_flush_buffers(decoder.get());
    }
    avcodec_send_frame(encoder.get(), nullptr);
    Count(encoder.get(), coded.get(), false, false, bits);
    if (bits.keys == 0)
        return 0;
    // As many key pictures as the range's conversion writes: a short range has relatively more.
    const int gop = PhoneKeyPictureInterval(ask.mpeg4, ask.frameRate);
    const double pictures = std::max(1.0, std::floor((ask.end - ask.start) * ask.frameRate));
    const double keys = std::ceil(pictures / gop);
    const double keyMean = bits.keyBits / bits.keys;
    const double otherMean = bits.others > 0 ? bits.otherBits / bits.others : keyMean;
    // With an interval of 60, 10 seconds at 15 a second are 150 pictures, 3 of them keys. Means of
    // 20000 and 2000 bits give (60000 + 294000) / 150 = 2360 bits a picture, or 35.4 kbit/s.
    const double perPicture = (keys * keyMean + (pictures - keys) * otherMean) / pictures;
    return perPicture * ask.frameRate / 1000.0;
}

}  // namespace velmora
