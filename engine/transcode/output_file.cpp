// Creating an output file: container, streams, encoder parameters from the options, descriptive
// texts, the file itself and the muxing parameters. Every error here is fatal.
#include "engine/transcode/output_file.h"

#include "base/c_locale_numbers.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/engine_main.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/plan/frame_size_rules.h"
#include "engine/transcode/input_file.h"
#include "engine/phone/level_hold.h"
#include "engine/transcode/staged_output.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace velmora {

namespace {

// Private options live in the encoder's own option table; an encoder without the option simply
// does not have that feature, so a refusal is not an error.
void setPrivate(AVCodecContext* c, const char* name, int64_t value)
{
    // Callers write int64_t{...} or cast to double on purpose: a plain int converts equally well
    // to both number overloads, and the call would be ambiguous.
    if (c->priv_data)
        av_opt_set_int(c->priv_data, name, value, 0);
}
void setPrivate(AVCodecContext* c, const char* name, double value)
{
    if (c->priv_data)
        av_opt_set_double(c->priv_data, name, value, 0);
}
void setPrivate(AVCodecContext* c, const char* name, const char* value)
{
    if (c->priv_data)
        av_opt_set(c->priv_data, name, value, 0);
}
// The leading "+" adds the flag to those already set; without it each call would replace the flags
// of the calls before, and only the last one would remain.
void setMpvFlag(AVCodecContext* c, bool on, const char* flag)
{
    if (on && c->priv_data)
        av_opt_set(c->priv_data, "mpv_flags", (std::string("+") + flag).c_str(), 0);
}

bool needsGlobalHeader(const AVOutputFormat* format)
{
    // These names are matched whatever the format's flags say; the flag test below covers the
    // rest.
    static const char* const kNames[] = {"mp4", "mov", "3gp", "asf", "psp", "kddi", "docomo", "3g2"};
    for (const char* n : kNames)
        if (std::strcmp(format->name, n) == 0)
            return true;
    // Other containers that keep the codec configuration in their header need it there as well.
    return (format->flags & AVFMT_GLOBALHEADER) != 0;
}

}  // namespace

// Returns the entry of a list ended by 0/0 that lies nearest to the wanted rate. With 24/1, 25/1
// and 30/1 in the list, a wanted 26/1 has errors of 2, 1 and 4 and gives 25/1. An empty list gives
// the wanted rate back.
AVRational ClosestFrameRate(const AVRational* list, AVRational wanted)
{
    AVRational best = wanted;
    AVRational bestError = {2147483647, 1};
    for (const AVRational* r = list; r->num != 0 || r->den != 0; ++r) {
        AVRational error = av_sub_q(*r, wanted);
        if (error.num < 0)
            error.num = -error.num;
        // Strictly less, so of two entries equally far away the earlier one stays.
        if (av_cmp_q(error, bestError) < 0) {
            bestError = error;
            best = *r;
        }
    }
    return best;
}

namespace {

// Reads entries "first,last,q" parted by slashes. "0,100,5/101,200,-50" fixes quantiser 5 for
// frames 0 to 100 and gives frames 101 to 200 a quality factor of 0.5, since a q that is not
// positive is a percentage with its sign turned.
void parseRateControlOverride(const EngineLogger& log, AVCodecContext* c, const std::string& text)
{
    if (text.empty())
        return;
    std::vector<RcOverride> entries;
    size_t start = 0;
    // The bound is <=, so a text that ends in a slash yields one more, empty entry, which is
    // refused as a parse error. Without a final slash, start ends at size + 1 and the loop stops.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('/', start), text.size());
        const std::string entry = text.substr(start, end - start);
        int first = 0, last = 0, q = 0;
        if (std::sscanf(entry.c_str(), "%d,%d,%d", &first, &last, &q) != 3)
            log.Fatal("error parsing rc_override\n");
        RcOverride r{};
        r.start_frame = first;
        r.end_frame = last;
        if (q > 0) {
            r.qscale = q;
            r.quality_factor = 1.0f;
        } else {
            r.qscale = 0;
            r.quality_factor = -q / 100.0f;
        }
        entries.push_back(r);
        start = end + 1;
    }
    // The array must come from av_malloc because the codec context owns it from here and releases
    // it with the library's own free; memory of a vector or of new would not do.
    c->rc_override = static_cast<RcOverride*>(av_malloc_array(entries.size(), sizeof(RcOverride)));
    if (!c->rc_override)
        log.Fatal("error parsing rc_override\n");
    std::memcpy(c->rc_override, entries.data(), entries.size() * sizeof(RcOverride));
    c->rc_override_count = static_cast<int>(entries.size());
}

// A matrix that does not have exactly 64 entries counts as not given: the null result leaves the
// encoder with its default matrix. Otherwise the copy is made with av_malloc, as the context frees
// it.
uint16_t* copyMatrix(const std::vector<uint16_t>& m)
{
    if (m.size() != 64)
        return nullptr;
    auto* copy = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    if (copy)
        std::memcpy(copy, m.data(), 64 * sizeof(uint16_t));
    return copy;
}

const char* motionEstimationName(int method)
{
    switch (method) {
    case 1: return "zero";
    case 6: return "xone";
    default: return "epzs";  // full, log and phods are gone from the library; epzs stands in
    }
}

AVStream* newStream(const EngineLogger& log, AVFormatContext* oc)
{
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st)
        log.Fatal("Could not alloc stream\n");
    return st;
}

// The encoder context of a new output stream, with what video and audio streams take alike.
AVCodecContext* newEncoderContext(
    Conversion& conv, AVFormatContext* oc, OutputStreamSetup& s, AVMediaType type, unsigned tag)
{
    // The setup owns the context through s.enc; the pointer returned is only borrowed. s.codec and
    // s.codec_id must be chosen before this call, for the context takes its defaults from the one
    // and its id from the other.
    s.enc.reset(avcodec_alloc_context3(s.codec));
    if (!s.enc)
        conv.log.Fatal("Could not alloc stream\n");
    AVCodecContext* c = s.enc.get();
    conv.log.Claim(c);
    c->codec_type = type;
    c->codec_id = s.codec_id;
    // A count of 1 or less leaves the library's default here; setX264RateControl settles that case
    // for x264 by itself.
    if (conv.options.thread_count > 1)
        c->thread_count = conv.options.thread_count;
    if (tag)
        c->codec_tag = tag;
    // Such containers store the codec configuration once in their header. The flag has to be set
    // before the encoder is opened, because that is when the encoder puts the configuration into
    // extradata.
    if (needsGlobalHeader(oc->oformat))
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return c;
}

// The encoder the options name; H.263 proper knows five picture sizes, and version 2 codes any
// other in a custom picture format while the file still records the stream as H.263.
void chooseVideoEncoder(const EngineOptions& o, const AVFormatContext* oc, const char* filename, int width, int height,
    OutputStreamSetup& s)
{
    s.codec = ChooseEncoder(o, oc->oformat, filename, AVMEDIA_TYPE_VIDEO, &s.codec_id);
    // A picture of 320x240 is not one of the five sizes and goes to the version 2 encoder, while
    // 176x144 stays with plain H.263. If the library lacks the version 2 encoder, the first choice
    // is kept.
    if (s.codec_id == AV_CODEC_ID_H263 && !IsStandardH263Size(width, height)) {
        if (const AVCodec* plus = avcodec_find_encoder(AV_CODEC_ID_H263P)) {
            s.codec = plus;
            s.codec_id = AV_CODEC_ID_H263P;
            s.stored_codec_id = AV_CODEC_ID_H263;
        }
    }
}

// Rate, frame rate, picture size and pixel shape.
void setPictureGeometry(AVCodecContext* c, const EngineOptions& o, const OutputStreamSetup& s, int width, int height)
{
    c->bit_rate = o.video_bit_rate;
    c->bit_rate_tolerance = o.video_bit_rate_tolerance;
    // An encoder with a list of rates accepts only those, so the nearest one replaces the rate
    // asked for.
    AVRational rate = o.frame_rate;
    if (s.codec && s.codec->supported_framerates)
        rate = ClosestFrameRate(s.codec->supported_framerates, rate);
    // MPEG-4 Part 2 counts time in ticks of a 16-bit resolution: "14.985" read as 994001/66333
    // becomes 14985/1000.
    if (s.codec_id == AV_CODEC_ID_MPEG4 && rate.num > 65535 && rate.den > 0)
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    c->framerate = rate;
    // One tick of the time base is one frame: 25/1 frames per second gives 1/25 second.
    c->time_base = av_inv_q(rate);
    c->width = width;
    c->height = height;
    // The pixel shape follows from the picture's shape and the options' frame size: 4:3 at 176x144
    // gives 1.333 * 144 / 176 = 1.0909, or 12/11. The 255 bounds both terms of the fraction. The
    // test also keeps a zero width from dividing.
    if (o.frame_width > 0 && o.frame_height > 0)
        c->sample_aspect_ratio =
            av_d2q(static_cast<double>(o.frame_aspect_ratio) * o.frame_height / o.frame_width, 255);
    // Without an aspect ratio in the options the result is not positive; 0/1 is the library's way
    // to say that the pixel shape is unknown.
    if (c->sample_aspect_ratio.num <= 0)
        c->sample_aspect_ratio = AVRational{0, 1};
    // The muxer reads the shape from the stream and the encoder from its context, so both are
    // given the same value.
    s.stream->sample_aspect_ratio = c->sample_aspect_ratio;
}

// The options' pixel format where the encoder takes it, else the encoder's first.
void setPixelFormat(AVCodecContext* c, const EngineOptions& o, const OutputStreamSetup& s)
{
    c->pix_fmt = o.frame_pix_fmt;
    // An encoder that publishes no list cannot be checked here, and the asked format is passed on
    // unchanged.
    if (s.codec && s.codec->pix_fmts) {
        bool listed = false;
        for (const AVPixelFormat* p = s.codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            listed = listed || *p == c->pix_fmt;
        if (!listed)
            c->pix_fmt = s.codec->pix_fmts[0];
    }
    // Reached when neither the options nor a list named a format; the encoder needs a definite one
    // to open.
    if (c->pix_fmt == AV_PIX_FMT_NONE)
        c->pix_fmt = AV_PIX_FMT_YUV420P;
}

// Key frames, fixed quality, matrices and the coding tools the options switch on.
void setCodingTools(AVCodecContext* c, const EngineOptions& o, OutputStreamSetup& s)
{
    // A group size of 0 makes every picture a key frame.
    c->gop_size = o.intra_only ? 0 : o.gop_size;
    // Fixed quality is held in lambda units, FF_QP2LAMBDA (118) to one quantiser step: a quantiser
    // of 5 gives 590. With same_quality alone the value starts at 0.
    if (o.video_qscale != 0 || o.same_quality) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        s.quality = FF_QP2LAMBDA * o.video_qscale;
        c->global_quality = static_cast<int>(s.quality);
    }
    c->intra_matrix = copyMatrix(o.intra_matrix);
    c->inter_matrix = copyMatrix(o.inter_matrix);

    if (o.bitexact)
        c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (o.use_aic)
        c->flags |= AV_CODEC_FLAG_AC_PRED;
    if (o.use_4mv)
        c->flags |= AV_CODEC_FLAG_4MV;
    if (o.use_loop)
        c->flags |= AV_CODEC_FLAG_LOOP_FILTER;
    if (o.closed_gop)
        c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    if (o.use_qpel)
        c->flags |= AV_CODEC_FLAG_QPEL;
    if (o.do_interlace_dct)
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    if (o.do_interlace_me)
        c->flags |= AV_CODEC_FLAG_INTERLACED_ME;
    if (o.do_psnr)
        c->flags |= AV_CODEC_FLAG_PSNR;
    if (o.do_pass == 1)
        c->flags |= AV_CODEC_FLAG_PASS1;
    if (o.do_pass == 2)
        c->flags |= AV_CODEC_FLAG_PASS2;
    // The tools from here on are private options, so the ones an encoder does not know are passed
    // over without a message. The flags above are public fields and are set whatever the encoder.
    if (o.use_umv)
        setPrivate(c, "umv", int64_t{1});
    if (o.use_ss)
        setPrivate(c, "structured_slices", int64_t{1});
    if (o.use_aiv)
        setPrivate(c, "aiv", int64_t{1});
    if (o.use_obmc)
        setPrivate(c, "obmc", int64_t{1});
    if (o.use_part)
        setPrivate(c, "data_partitioning", int64_t{1});
    if (o.use_alt_scan)
        setPrivate(c, "alternate_scan", int64_t{1});
    if (o.use_scan_offset)
        setPrivate(c, "scan_offset", int64_t{1});
    if (o.use_trell)
        c->trellis = 1;
    setMpvFlag(c, o.use_mv0, "mv0");
    setMpvFlag(c, o.use_naq, "naq");
    setMpvFlag(c, o.use_qprd, "qp_rd");
    setMpvFlag(c, o.use_cbprd, "cbp_rd");
    setMpvFlag(c, o.strict_gop, "strict_gop");

    if (o.b_frames) {
        c->max_b_frames = o.b_frames;
        // Strategy 0 places the B-frames in a fixed pattern instead of letting the encoder decide
        // how many to use.
        setPrivate(c, "b_strategy", int64_t{0});
        // x264 receives its B-frame factor only here. For the other encoders setRateControl runs
        // later and writes the field again.
        c->b_quant_factor = 2.0f;
    }
}

// Macroblock decisions, comparison functions and the adaptive quantisation masks.
void setDecisionsAndMasking(AVCodecContext* c, const EngineOptions& o)
{
    c->mb_decision = o.mb_decision;
    c->mb_cmp = o.mb_cmp;
    c->ildct_cmp = o.ildct_cmp;
    c->me_sub_cmp = o.sub_cmp;
    c->me_cmp = o.cmp;
    c->me_pre_cmp = o.pre_cmp;
    // From the int64_t overload's side these are ordinary private options: an encoder without a
    // pre-pass or noise shaping simply does not take them.
    setPrivate(c, "mepre", int64_t{o.pre_me});
    c->lumi_masking = o.lumi_mask;
    c->dark_masking = o.dark_mask;
    c->spatial_cplx_masking = o.scplx_mask;
    c->temporal_cplx_masking = o.tcplx_mask;
    c->p_masking = o.p_mask;
    setPrivate(c, "quantizer_noise_shaping", int64_t{o.qns});
}

// Quantiser range, rate control and the remaining encoder parameters.
void setRateControl(const EngineLogger& log, AVCodecContext* c, const EngineOptions& o)
{
    c->qmin = o.video_qmin;
    c->qmax = o.video_qmax;
    setPrivate(c, "lmin", int64_t{o.video_lmin});
    setPrivate(c, "lmax", int64_t{o.video_lmax});
    setPrivate(c, "qsquish", static_cast<double>(o.video_qsquish));
    setPrivate(c, "luma_elim_threshold", int64_t{o.luma_elim_threshold});
    setPrivate(c, "chroma_elim_threshold", int64_t{o.chroma_elim_threshold});
    c->mb_lmin = o.video_mb_lmin;
    c->mb_lmax = o.video_mb_lmax;
    c->max_qdiff = o.video_qdiff;
    c->qblur = o.video_qblur;
    c->qcompress = o.video_qcomp;
    setPrivate(c, "rc_eq", o.video_rc_eq.c_str());
    c->debug = o.debug;
    c->rc_max_rate = o.video_rc_max_rate;
    c->rc_min_rate = o.video_rc_min_rate;
    c->rc_buffer_size = o.video_rc_buffer_size;
    setPrivate(c, "rc_init_cplx", static_cast<double>(o.video_rc_initial_cplx));
    c->i_quant_factor = o.video_i_qfactor;
    // This overwrites what setCodingTools stored, so the 2.0 used with B-frames has to be
    // repeated; without B-frames the options' own factor applies.
    c->b_quant_factor = o.b_frames ? 2.0f : o.video_b_qfactor;
    c->i_quant_offset = o.video_i_qoffset;
    c->b_quant_offset = o.video_b_qoffset;
    c->dct_algo = o.dct_algo;
    c->idct_algo = o.idct_algo;
    c->strict_std_compliance = o.strict;
    setPrivate(c, "error_rate", int64_t{o.error_rate});
    setPrivate(c, "noise_reduction", int64_t{o.noise_reduction});
    setPrivate(c, "sc_threshold", int64_t{o.sc_threshold});
    c->me_range = o.me_range;
    setPrivate(c, "coder", int64_t{o.coder});
    setPrivate(c, "context", int64_t{o.context});
    setPrivate(c, "pred", int64_t{o.predictor});
    c->profile = o.video_profile;
    c->level = o.video_level;
    c->nsse_weight = o.nsse_weight;
    c->me_subpel_quality = o.subpel_quality;
    setPrivate(c, "skip_threshold", int64_t{o.frame_skip_threshold});
    setPrivate(c, "skip_factor", int64_t{o.frame_skip_factor});
    setPrivate(c, "skip_exp", int64_t{o.frame_skip_exp});
    setPrivate(c, "skip_cmp", int64_t{o.frame_skip_cmp});
    // The method is passed by name, since the encoder's option is a list of named choices and the
    // engine's numbers are not its own.
    setPrivate(c, "motion_est", motionEstimationName(o.me_method));
    // The buffer starts three quarters full: 327680 bits give 245760. The LL carries the product
    // in 64 bits; a buffer of 1000000000 would exceed an int when multiplied by 3.
    c->rc_initial_buffer_occupancy = static_cast<int>(o.video_rc_buffer_size * 3LL / 4);
    setPrivate(c, "rc_buf_aggressivity", 1.0);
    // The option counts bits, the codec counts from 8 bits upwards: 8 becomes 0 and 10 becomes 2.
    c->intra_dc_precision = o.intra_dc_precision - 8;
    if (o.packet_size)
        setPrivate(c, "ps", int64_t{o.packet_size});
    parseRateControlOverride(log, c, o.video_rc_override_string);
}

// x264 keeps its own defaults: the MPEG encoders' quantiser range, quantiser step, comparison
// functions and masks mean other things to it, and it refuses to open with them all. Only what
// the options change from the engine's defaults reaches it, with the rates and buffer.
void setX264RateControl(AVCodecContext* c, const EngineOptions& o)
{
    // A fresh options object supplies the engine's defaults for comparison. An option given
    // explicitly with its default value looks the same as one not given, so x264's own default
    // holds then too.
    const EngineOptions defaults;
    if (o.video_qmin != defaults.video_qmin)
        c->qmin = o.video_qmin;
    if (o.video_qmax != defaults.video_qmax)
        c->qmax = o.video_qmax;
    if (o.video_qdiff != defaults.video_qdiff)
        c->max_qdiff = o.video_qdiff;
    if (o.video_qcomp != defaults.video_qcomp)
        c->qcompress = o.video_qcomp;
    if (o.me_range != defaults.me_range)
        c->me_range = o.me_range;
    // Rates and buffer go through without a comparison, as they mean the same to x264 as to the
    // other encoders.
    c->rc_max_rate = o.video_rc_max_rate;
    c->rc_min_rate = o.video_rc_min_rate;
    c->rc_buffer_size = o.video_rc_buffer_size;
    c->strict_std_compliance = o.strict;
    c->debug = o.debug;
    // x264 starts as many threads as the machine has cores, and its stream depends on how many:
    // one unless the options ask, so that a file is the same bytes on every machine.
    if (o.thread_count <= 1)
        c->thread_count = 1;
}

// Order matters here: the encoder is chosen before its context is made, general settings come
// before the encoder's own, and the phone level comes last. In copy mode the function ends early,
// and s.enc and s.codec stay empty.
void setUpVideo(Conversion& conv, AVFormatContext* oc, const char* filename, OutputStreamSetup& s)
{
    const EngineOptions& o = conv.options;
    s.type = AVMEDIA_TYPE_VIDEO;
    s.stream = newStream(conv.log, oc);
    s.stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    // Without a tag rate of its own the stream is labelled with the encoding rate. It is set
    // before the copy branch, so a copied stream carries one too.
    s.bit_rate_tag = o.video_bit_rate_tag ? o.video_bit_rate_tag : o.video_bit_rate;
    if (o.video_stream_copy) {
        s.copy = true;
        return;
    }

    int width = 0;
    // The size is that of the picture with its padding, which is what the encoder will receive.
    int height = 0;
    if (!PaddedPictureSize(o, &width, &height))
        conv.log.Fatal("Incorrect frame size\n");
    chooseVideoEncoder(o, oc, filename, width, height, s);
    AVCodecContext* c = newEncoderContext(conv, oc, s, AVMEDIA_TYPE_VIDEO, o.video_codec_tag);
    setPictureGeometry(c, o, s, width, height);
    setPixelFormat(c, o, s);
    setCodingTools(c, o, s);
    // The two branches exclude each other: running the general setters for x264 would hand it the
    // values setX264RateControl is there to hold back.
    if (s.codec && std::strcmp(s.codec->name, "libx264") == 0) {
        setX264RateControl(c, o);
    } else {
        setDecisionsAndMasking(c, o);
        setRateControl(conv.log, c, o);
    }
    // The level is looked up from the finished context, and its limits are applied after
    // everything else; a setter moved below this point could overwrite them.
    s.level = PhoneLevelFor(oc->oformat, c, o);
    if (s.level.found) {
        HoldToPhoneLevel(c, s.level, s.codec);
        UseBestDecisions(c, s.level, s.codec, o);
    }
}

void setUpAudio(Conversion& conv, AVFormatContext* oc, const char* filename, OutputStreamSetup& s)
{
    const EngineOptions& o = conv.options;
    s.type = AVMEDIA_TYPE_AUDIO;
    s.stream = newStream(conv.log, oc);
    s.stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    s.bit_rate_tag = o.audio_bit_rate_tag ? o.audio_bit_rate_tag : o.audio_bit_rate;
    if (o.audio_stream_copy) {
        s.copy = true;
        // No encoder context exists in copy mode to carry the channels and the rate, so the setup
        // keeps them itself.
        s.copy_channels = o.audio_channels;
        s.copy_sample_rate = o.audio_sample_rate;
        return;
    }
    s.codec = ChooseEncoder(o, oc->oformat, filename, AVMEDIA_TYPE_AUDIO, &s.codec_id);
    AVCodecContext* c = newEncoderContext(conv, oc, s, AVMEDIA_TYPE_AUDIO, o.audio_codec_tag);
    c->bit_rate = o.audio_bit_rate;
    c->strict_std_compliance = o.strict;
    int channels = o.audio_channels;
    // Only AC-3 and DTS keep more than two channels here: 6 asked for with AAC become 2.
    if (channels > 2 && s.codec_id != AV_CODEC_ID_AC3 && s.codec_id != AV_CODEC_ID_DTS)
        channels = 2;
    int rate = o.audio_sample_rate;
    if (s.codec_id == AV_CODEC_ID_AMR_NB) {
        // AMR narrow-band exists only as 8000 Hz mono.
        channels = 1;
        rate = 8000;
    } else if (s.codec_id == AV_CODEC_ID_AMR_WB) {
        // AMR wide band only as 16000 Hz mono.
        channels = 1;
        rate = 16000;
    }
    // Zero or a negative count from the options becomes mono, so that the layout below is always a
    // valid one.
    if (channels < 1)
        channels = 1;
    // The default call overwrites the layout without releasing it, so whatever it held is released
    // first.
    av_channel_layout_uninit(&c->ch_layout);
    av_channel_layout_default(&c->ch_layout, channels);
    c->sample_rate = rate;
    // One tick is one sample: 1/8000 at 8000 Hz. The test avoids a zero denominator when no rate
    // was given.
    c->time_base = AVRational{1, rate > 0 ? rate : 1};
    // The encoder's first listed format is taken. Loudness shaping depends on the result, since
    // SetUpLoudness skips encoders whose sample format the shaper does not take.
    c->sample_fmt = (s.codec && s.codec->sample_fmts) ? s.codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (o.bitexact)
        c->flags |= AV_CODEC_FLAG_BITEXACT;
}

void setText(AVFormatContext* oc, const char* key, const std::string& value)
{
    // An empty text leaves its key out of the file altogether; a longer one is cut after 511
    // bytes.
    if (!value.empty())
        av_dict_set(&oc->metadata, key, value.substr(0, 511).c_str(), 0);
}

// Format, codecs, copy mode and disabled kinds count for one output only. What is not listed here,
// such as bit rates and picture size, carries over to the next output on the command line.
void clearPerOutputOptions(EngineOptions& o)
{
    o.file_oformat = nullptr;
    o.image_format.clear();
    o.audio_disable = 0;
    o.video_disable = 0;
    o.audio_codec_id = AV_CODEC_ID_NONE;
    o.audio_codec_name.clear();
    o.video_codec_id = AV_CODEC_ID_NONE;
    o.video_codec_name.clear();
    o.audio_stream_copy = 0;
    o.video_stream_copy = 0;
}

}  // namespace

// Fills *id even when it returns null, so a caller can tell "no codec" (AV_CODEC_ID_NONE) from "a
// codec without an encoder in this library".
const AVCodec* ChooseEncoder(
    const EngineOptions& o, const AVOutputFormat* format, const char* filename, AVMediaType type, AVCodecID* id)
{
    const std::string& name = type == AVMEDIA_TYPE_VIDEO ? o.video_codec_name : o.audio_codec_name;
    const AVCodecID chosen = type == AVMEDIA_TYPE_VIDEO ? o.video_codec_id : o.audio_codec_id;
    if (chosen != AV_CODEC_ID_NONE) {
        *id = chosen;
        // One codec can have several encoders: the name picks "libx264" itself, where the id alone
        // gives the library's first H.264 encoder. An unknown name, or one of the other media
        // type, falls back to the id.
        if (!name.empty())
            if (const AVCodec* c = avcodec_find_encoder_by_name(name.c_str()); c && c->type == type)
                return c;
        return avcodec_find_encoder(chosen);
    }
    *id = av_guess_codec(format, nullptr, filename, nullptr, type);
    // With nothing chosen the container and the file name decide.
    return *id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(*id);
}

// The index is the output's place in options.output_files: both lists grow together in
// OpenOutputFile and are cleared together in CloseOutputFiles. at() throws on an index outside
// them.
OutputFileDetails& OutputDetails(Conversion& c, int index) { return c.output_details.at(static_cast<size_t>(index)); }

int OutputFileCount(const Conversion& c) { return static_cast<int>(c.options.output_files.size()); }

// Tells each output's writeback how far its byte stream has come. Outputs without an open byte
// stream are passed over, whether not yet opened, already closed or of a format that does its own
// writing.
void KeepOutputsWrittenOut(Conversion& c)
{
    for (int i = 0; i < OutputFileCount(c); ++i) {
        const AVFormatContext* oc = c.options.output_files[static_cast<size_t>(i)].get();
        if (oc && oc->pb)
            OutputDetails(c, i).writeback.Written(avio_tell(oc->pb));
    }
}

void CloseOutputFiles(Conversion& c)
{
    c.options.output_files.clear();  // closes the byte streams before their files go
    // A staged file that never got its final name is a leftover and is deleted. Committed ones are
    // left alone, since their bytes now live under the target name.
    for (const OutputFileDetails& details : c.output_details)
        if (!details.staged_path.empty() && !details.committed)
            std::remove(details.staged_path.c_str());
    c.output_details.clear();
}

namespace {

// Writing over a file this run reads would destroy the source, whatever the spelling of its
// name: compared as files, not as texts.
bool IsAnInput(const Conversion& c, const std::string& localPath)
{
    // Pipes and network addresses have no local path and so cannot be the same file as an input.
    if (localPath.empty())
        return false;
    for (int i = 0; i < InputFileCount(c); ++i) {
        const std::string& input = InputDetails(c, i).local_path;
        if (!input.empty() && SameFile(localPath, input))
            return true;
    }
    return false;
}

}  // namespace

void ReportWriteError(Conversion& c, int index, int error)
{
    char cause[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, cause, sizeof cause);
    c.log.Log(nullptr, kLogError, "Could not write '%s': %s\n", OutputDetails(c, index).name.c_str(), cause);
}

// A false return leaves the outputs opened so far as they are; CloseOutputFiles closes them and
// deletes their staged files.
bool OpenOutputStreams(Conversion& c)
{
    EngineOptions& o = c.options;
    for (int i = 0; i < OutputFileCount(c); ++i) {
        AVFormatContext* oc = o.output_files[static_cast<size_t>(i)].get();
        OutputFileDetails& details = OutputDetails(c, i);
        // Such formats open what they write themselves and have no byte stream here.
        if (oc->oformat->flags & AVFMT_NOFILE)
            continue;
        // An output named by a symbolic link replaces the file the link points to, written
        // beside it and renamed there in one step; the link stays as it was.
        if (!details.local_path.empty())
            details.local_path = ThroughSymbolicLinks(details.local_path);
        // OpenOutputFile asked this already, but the path may have changed just above by following
        // a link.
        if (IsAnInput(c, details.local_path)) {
            c.log.Log(nullptr, kLogError, "Output file '%s' is also an input file\n", details.name.c_str());
            return false;
        }
        // An output without a local path is written straight to its name; only local files go
        // through a staged one.
        std::string url = details.name;
        if (!details.local_path.empty()) {
            const std::string staged = StagedPathFor(details.local_path, i);
            const int rc = CreateStagedFile(staged);
            if (rc < 0) {
                char cause[AV_ERROR_MAX_STRING_SIZE] = {};
                av_strerror(rc, cause, sizeof cause);
                c.log.Log(nullptr, kLogError, "Could not open '%s': %s\n", details.name.c_str(), cause);
                return false;
            }
            // Recorded only once the staged file has been created, so that the clean-up in
            // CloseOutputFiles does not touch a path this run did not make.
            details.staged_path = staged;
            details.writeback = StagedWriteback(staged);
            // The prefix keeps the library from taking a colon in the path for the end of a
            // protocol name.
            url = "file:" + staged;
        }
        if (avio_open(&oc->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
            c.log.Log(nullptr, kLogError, "Could not open '%s'\n", details.name.c_str());
            return false;
        }
    }
    return true;
}

// Returns 0 or the first negative error. A second call finds the byte stream gone and returns 0,
// as avio_closep sets the pointer to null.
int CloseOutputStream(Conversion& c, int index)
{
    AVFormatContext* oc = c.options.output_files.at(static_cast<size_t>(index)).get();
    if ((oc->oformat->flags & AVFMT_NOFILE) || !oc->pb)
        return 0;
    // Closing flushes the last buffer, but reports only the close itself: a failed flush shows
    // in the context's error.
    avio_flush(oc->pb);
    // Read before the close, which frees the context that holds the error.
    const int flushed = oc->pb->error;
    const int closed = avio_closep(&oc->pb);
    return flushed < 0 ? flushed : closed;
}

// Gives the staged file its final name. Call it after CloseOutputStream: before that, the last
// bytes may still sit in the buffer. Outputs without a staged file have nothing to rename and
// return 0.
int CommitOutput(Conversion& c, int index, bool stopped)
{
    OutputFileDetails& details = OutputDetails(c, index);
    if (details.staged_path.empty())
        return 0;
    std::string target = details.local_path;
    std::error_code missing;
    // A finished run replaces an older file of that name. A stopped one keeps the older file and
    // puts its part under another name; with no older file there, the part takes the name asked
    // for.
    if (stopped && std::filesystem::exists(target, missing)) {
        target = StoppedOutputPath(details.local_path);
        c.log.Log(nullptr, kLogError, "Stopped: '%s' is kept as it was; the part converted is in '%s'\n",
            details.local_path.c_str(), target.c_str());
    }
    const int rc = CommitStagedFile(details.staged_path, target);
    if (rc < 0) {
        char cause[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, cause, sizeof cause);
        c.log.Log(nullptr, kLogError, "Could not give '%s' its name: %s\n", details.name.c_str(), cause);
        return rc;
    }
    // From here CloseOutputFiles no longer treats the staged path as a leftover.
    details.committed = true;
    return 0;
}

// Runs while the options are parsed and prepares one output from their present state: container,
// streams, encoder settings and texts. The result joins the two lists only at the end, so the
// streams of an output that fails on the way never appear there.
void OpenOutputFile(Conversion& c, const char* filename)
{
    EngineOptions& o = c.options;
    std::string name = filename ? filename : "";
    if (name == "-")
        name = "pipe:";
    if (o.output_files.size() >= static_cast<size_t>(kMaxEngineFiles))
        c.log.Fatal("%s: too many output files (at most %d)\n", name.c_str(), kMaxEngineFiles);

    // A format named in the options wins; otherwise the name's ending decides.
    const AVOutputFormat* format = o.file_oformat ? o.file_oformat : av_guess_format(nullptr, name.c_str(), nullptr);
    if (!format)
        c.log.Fatal("Unable for find a suitable output format for '%s'\n", name.c_str());
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, name.c_str()) < 0 || !raw)
        c.log.Fatal("Could not alloc stream\n");
    // Ownership passes to the smart pointer at once; raw is used after that only to register with
    // the log.
    OutputFilePtr oc(raw);
    c.log.Claim(raw);

    OutputFileDetails details;
    details.name = name;
    if (!(format->flags & AVFMT_NOFILE))
        details.local_path = LocalPathOf(name);
    // A container that names no default codec for a kind gets no stream of that kind unless it is
    // to be copied: "wav" has no video codec and so gets sound only.
    bool useVideo = format->video_codec != AV_CODEC_ID_NONE || o.video_stream_copy;
    bool useAudio = format->audio_codec != AV_CODEC_ID_NONE || o.audio_stream_copy;
    // When inputs are already open, a kind none of them holds is dropped: a source with only sound
    // makes a 3GP file with only a sound stream. Without inputs the container alone decides.
    if (!o.input_files.empty()) {
        bool anyVideo = false, anyAudio = false;
        InputKindsPresent(c, anyVideo, anyAudio);
        useVideo = useVideo && anyVideo;
        useAudio = useAudio && anyAudio;
    }
    useVideo = useVideo && !o.video_disable;
    useAudio = useAudio && !o.audio_disable;

    // Video is set up first and so becomes stream 0 when both kinds are present.
    if (useVideo) {
        details.streams.emplace_back();
        setUpVideo(c, oc.get(), name.c_str(), details.streams.back());
    }
    if (useAudio) {
        details.streams.emplace_back();
        setUpAudio(c, oc.get(), name.c_str(), details.streams.back());
    }
    if (details.streams.empty())
        c.log.Fatal("No audio or video streams available\n");

    if (o.rec_timestamp) {
        // The time is written in UTC, as the Z at the end says; 0 in the option means that no time
        // is stored.
        const time_t when = static_cast<time_t>(o.rec_timestamp);
        struct tm utc {};
        char text[32];
        if (gmtime_r(&when, &utc) && std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc))
            av_dict_set(&oc->metadata, "creation_time", text, 0);
    }
    setText(oc.get(), "title", o.title);
    setText(oc.get(), "author", o.author);
    setText(oc.get(), "copyright", o.copyright);
    setText(oc.get(), "comment", o.comment);

    // Formats that write one file per picture need a place for the number in the name, as in
    // "shot%03d.jpg".
    if ((format->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(name.c_str())) {
        PrintOpenError(c.log, name.c_str(), kOpenErrorNumberExpected);
        EngineFatal();
    }

    // The file itself is written only when the run starts (OpenOutputStreams), under a hidden
    // name: parsing leaves whatever is at the output name untouched.
    if (!details.local_path.empty()) {
        if (IsAnInput(c, details.local_path))
            c.log.Fatal("Output file '%s' is also an input file\n", name.c_str());
        std::error_code ec;
        if (!o.overwrite && std::filesystem::exists(details.local_path, ec)) {
            // Standard input is carrying data then, so no answer could be read from it.
            if (o.using_stdin)
                c.log.Fatal("File '%s' already exists. Exiting.\n", name.c_str());
            switch (c.host.overwrite_asker ? c.host.overwrite_asker(name.c_str()) : OverwriteAnswer::kYes) {
            case OverwriteAnswer::kYes:
                if (!c.host.overwrite_asker)
                    std::fprintf(stderr, "File '%s' already exists. Overwrite ? [y/N] ", name.c_str());
                break;
            case OverwriteAnswer::kNo: c.log.Fatal("Not overwriting '%s'. Exiting.\n", name.c_str()); break;
            case OverwriteAnswer::kCannotAsk:
                c.log.Fatal("File '%s' already exists and there is no terminal to ask on; give -y to "
                                 "overwrite it. Exiting.\n",
                    name.c_str());
                break;
            }
        }
        RemoveAbandonedStagedFiles(details.local_path);
    }

    oc->packet_size = static_cast<unsigned>(o.mux_packet_size);
    // The options count in seconds and the muxer in microseconds: 0.7 becomes 700000.
    oc->max_delay = SaturatedInt(o.mux_max_delay * 1000000.0);
    if (oc->priv_data) {
        // The rate is set only when one was given, leaving the muxer's default otherwise. A muxer
        // without these private options refuses them, and the refusal is ignored.
        if (o.mux_rate)
            av_opt_set_int(oc->priv_data, "muxrate", o.mux_rate, 0);
        av_opt_set_int(oc->priv_data, "preload", SaturatedInt(o.mux_preload * 1000000.0), 0);
    }

    // Both lists must grow together, as an output is found in them by one index.
    o.output_files.push_back(std::move(oc));
    c.output_details.push_back(std::move(details));
    clearPerOutputOptions(o);
}

}  // namespace velmora
