#include "engine/phone/level_hold.h"

#include <algorithm>
#include <cstring>

#include "engine/options/engine_options.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace velmora {
namespace {

// What each encoder writes over the rate it is given, measured on panning and grainy clips at
// every shipped setting (bench_phone_levels): the mpegvideo rate control with a buffer lands
// 1-2 % over, libxvid's single-pass control (which takes no buffer) 2-6 % over.
constexpr double kMpegVideoOvershoot = 1.015;
constexpr double kXvidOvershoot = 1.04;
// Seconds from one key picture to the next in a phone file, and H.263's forced update.
constexpr double kKeyPictureSeconds = 5;
constexpr int kH263ForcedUpdate = 132;
// The whole file stays this far under the level's peak rate, so that the buffer never has to
// absorb a rate the decoder cannot take.
constexpr double kPeakShare = 0.97;

// What x264 writes over the rate it is given with a buffer to hold: nothing; on detailed
// pictures at a level's peak rate it lands a little under (the phone-label test's cases).
constexpr double kX264Overshoot = 1.0;

// H.264 Baseline for the level: x264 told the profile and level (which its headers declare),
// the level's peak rate and a buffer within its coded picture buffer, and one thread, so that
// the stream is the same bytes on every machine.
void HoldH264ToLevel(AVCodecContext* c, const PhoneLevel& level)
{
    const double asked = static_cast<double>(c->bit_rate);
    c->bit_rate = static_cast<int64_t>(std::min(asked, level.maxBitRate * kPeakShare) / kX264Overshoot);
    c->rc_max_rate = level.maxBitRate;
    c->rc_buffer_size = static_cast<int>(level.bufferBits * 8 / 10);
    c->profile = FF_PROFILE_H264_BASELINE;
    c->thread_count = 1;
    if (c->priv_data) {
        av_opt_set(c->priv_data, "profile", "baseline", 0);
        av_opt_set(c->priv_data, "level", level.name, 0);
    }
}

}  // namespace

PhoneLevel PhoneLevelFor(const AVOutputFormat* format, const AVCodecContext* c, const EngineOptions& o)
{
    const bool phoneFile = std::strcmp(format->name, "3gp") == 0 || std::strcmp(format->name, "3g2") == 0;
    if (!phoneFile || c->bit_rate <= 0 || (c->flags & AV_CODEC_FLAG_QSCALE) || o.video_rc_max_rate ||
        o.video_rc_buffer_size)
        return PhoneLevel{};
    PhoneCodec codec;
    if (c->codec_id == AV_CODEC_ID_H263 || c->codec_id == AV_CODEC_ID_H263P)
        codec = PhoneCodec::H263;
    else if (c->codec_id == AV_CODEC_ID_MPEG4)
        codec = PhoneCodec::Mpeg4;
    else if (c->codec_id == AV_CODEC_ID_H264 && c->codec && std::strcmp(c->codec->name, "libx264") == 0)
        codec = PhoneCodec::H264;
    else
        return PhoneLevel{};
    return LowestPhoneLevel(codec, c->width, c->height, av_q2d(c->framerate), c->bit_rate);
}

void UseBestDecisions(AVCodecContext* c, const PhoneLevel& level, const AVCodec* encoder, const EngineOptions& o)
{
    if (encoder && std::strcmp(encoder->name, "libx264") == 0) {
        // x264's own decisions at its default speed are already its best for the size; the key
        // picture every few seconds is the phone file's.
        if (o.gop_size == kDefaultGopSize && !o.intra_only)
            c->gop_size = PhoneKeyPictureInterval(true, c->framerate.num > 0 ? av_q2d(c->framerate) : 15);
        return;
    }
    if (!encoder || (std::strcmp(encoder->name, "h263") != 0 && std::strcmp(encoder->name, "mpeg4") != 0))
        return;
    // Trellis quantisation is left out: beside the rate-distortion decision it gave 0.1 dB on
    // H.263 and nothing on MPEG-4 for 35 % more of the conversion's time (bench_engine's jobs).
    if (o.mb_decision == 0)
        c->mb_decision = FF_MB_DECISION_RD;
    if (o.cmp == 0)
        c->me_cmp = FF_CMP_SATD;
    if (o.sub_cmp == 0)
        c->me_sub_cmp = FF_CMP_SATD;
    const bool mpeg4 = c->codec_id == AV_CODEC_ID_MPEG4;
    if (mpeg4)
        c->flags |= AV_CODEC_FLAG_4MV;  // inside Simple Profile at every level
    // MPEG-4 levels 0 and 0b take motion vectors of f_code 1 only (less than 16 pixels).
    if (mpeg4 && level.restricted && c->me_range == 0)
        c->me_range = 15;
    if (o.gop_size == kDefaultGopSize && !o.intra_only) {
        // A key picture every few seconds instead of every twelfth picture: H.263 wants each
        // macroblock coded afresh at least every 132 pictures (its forced update).
        c->gop_size = PhoneKeyPictureInterval(mpeg4, c->framerate.num > 0 ? av_q2d(c->framerate) : 15);
    }
}

int PhoneKeyPictureInterval(bool mpeg4, double frameRate)
{
    const int pictures = static_cast<int>(kKeyPictureSeconds * frameRate);
    return std::clamp(mpeg4 ? pictures : std::min(pictures, kH263ForcedUpdate), 12, 600);
}

void HoldToPhoneLevel(AVCodecContext* c, const PhoneLevel& level, const AVCodec* encoder)
{
    if (level.codec == PhoneCodec::H264) {
        HoldH264ToLevel(c, level);
        return;
    }
    const bool xvid = encoder && std::strcmp(encoder->name, "libxvid") == 0;
    const double asked = static_cast<double>(c->bit_rate);
    const double aim = std::min(asked, level.maxBitRate * kPeakShare) / (xvid ? kXvidOvershoot : kMpegVideoOvershoot);
    c->bit_rate = static_cast<int64_t>(aim);
    c->rc_max_rate = level.maxBitRate;
    // A little under the level's buffer, starting full on the decoder's side (the decoder
    // waits for it before showing the first picture), as the level's reference decoder does.
    c->rc_buffer_size = static_cast<int>(level.bufferBits * 8 / 10);
    c->rc_initial_buffer_occupancy = c->rc_buffer_size;
    // A second of the asked rate: the default tolerance (4 Mbit) lets a phone file's rate drift
    // by a third before the control pulls it back.
    c->bit_rate_tolerance = static_cast<int>(std::max(c->bit_rate, int64_t{1}));
    // Where the asked rate is more than the finest default quantiser spends (small pictures), the
    // finest legal one lets the file reach it instead of falling short.
    if (c->qmin == 2) {
        c->qmin = 1;
        c->mb_lmin = FF_QP2LAMBDA;
        if (c->priv_data)
            av_opt_set_int(c->priv_data, "lmin", FF_QP2LAMBDA, 0);
    }
}

}  // namespace velmora
