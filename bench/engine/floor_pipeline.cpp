// The floor for the engine benchmark: the least a conversion to a phone file needs, written
// straight on the libraries — demux, decode (same threads as the engine), scale, resample to
// 8000 Hz mono, encode with the same encoders and settings, mux 3GP.
//
//   bench_engine_floor <input> <output.3gp> <h263|libxvid> <width> <height> <video kbit/s> <audio kbit/s> <seconds>
#include "base/av_handles.h"
#include "bench/engine/run_clock.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velmora;

namespace {

// What both encoders share on the way to the file: one muxer, a stream for each, and a single
// packet that drain reuses. The streams belong to oc, which main frees by hand at its end.
struct Output {
    AVFormatContext* oc = nullptr;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    CodecContextPtr venc, aenc;
    PacketPtr pkt{av_packet_alloc()};
};

// Writes out whatever packets the encoder has ready. It has to follow every send, the final null
// frame included; a negative result means either that more input is needed or that the encoder is
// fully flushed, and both end the loop.
void drain(Output& out, AVCodecContext* enc, AVStream* st)
{
    while (avcodec_receive_packet(enc, out.pkt.get()) >= 0) {
        // Writing the header may have replaced the stream's time base, so timestamps are converted
        // here, packet by packet. With 1/25 in the encoder and 1/12800 in the stream, frame 3
        // becomes 1536.
        av_packet_rescale_ts(out.pkt.get(), enc->time_base, st->time_base);
        out.pkt->stream_index = st->index;
        // The muxer takes over the packet's reference and leaves it blank, so it can be filled
        // again without an unref.
        av_interleaved_write_frame(out.oc, out.pkt.get());
    }
}

// Returns 1 so that main can report and leave in one statement; bench_engine counts a non-zero
// exit as a failed run.
int fail(const char* what)
{
    std::fprintf(stderr, "floor: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::RunClock clock;
    if (argc != 9)
        return fail("usage: input output codec width height vkbit akbit seconds");
    av_log_set_level(AV_LOG_ERROR);
    const char* input = argv[1];
    const char* output = argv[2];
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    // Microseconds, the unit of AV_TIME_BASE_Q: 60 seconds become 60000000.
    const int64_t limitUs = static_cast<int64_t>(std::atof(argv[8]) * 1e6);

    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, input, nullptr, nullptr) < 0 || avformat_find_stream_info(ic, nullptr) < 0)
        return fail("cannot open input");
    const int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vi < 0 || ai < 0)
        return fail("input needs video and audio");
    CodecContextPtr vdec(avcodec_alloc_context3(nullptr)), adec(avcodec_alloc_context3(nullptr));
    avcodec_parameters_to_context(vdec.get(), ic->streams[vi]->codecpar);
    avcodec_parameters_to_context(adec.get(), ic->streams[ai]->codecpar);
    vdec->pkt_timebase = ic->streams[vi]->time_base;
    adec->pkt_timebase = ic->streams[ai]->time_base;
    // Zero lets libavcodec pick the thread count. Frame threading holds pictures back, which is
    // one reason the decoder must be flushed after the last packet.
    vdec->thread_count = 0;
    vdec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(vdec.get(), avcodec_find_decoder(vdec->codec_id), nullptr) < 0 ||
        avcodec_open2(adec.get(), avcodec_find_decoder(adec->codec_id), nullptr) < 0)
        return fail("cannot open decoders");

    Output out;
    if (avformat_alloc_output_context2(&out.oc, nullptr, "3gp", output) < 0)
        return fail("no 3gp muxer");
    const AVRational rate = ic->streams[vi]->r_frame_rate;
    const AVCodec* vcodec = avcodec_find_encoder_by_name(argv[3]);
    // The plain H.263 encoder is used for three picture sizes only; any other, such as 320x240,
    // goes to the H.263+ encoder.
    const bool plus = vcodec && vcodec->id == AV_CODEC_ID_H263 && !(width == 176 && height == 144) &&
        !(width == 352 && height == 288) && !(width == 128 && height == 96);
    if (plus)
        vcodec = avcodec_find_encoder(AV_CODEC_ID_H263P);
    const AVCodec* acodec = avcodec_find_encoder_by_name("libopencore_amrnb");
    out.venc.reset(avcodec_alloc_context3(vcodec));
    out.aenc.reset(avcodec_alloc_context3(acodec));
    AVCodecContext* ve = out.venc.get();
    ve->width = width;
    ve->height = height;
    ve->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so videoPts can simply count pictures.
    ve->time_base = av_inv_q(rate);
    ve->framerate = rate;
    ve->bit_rate = std::atoi(argv[6]) * 1000;
    ve->gop_size = 12;
    // Puts the codec's setup data into the context instead of the packets. It must be set before
    // the encoder is opened, and the parameters are copied to the stream only afterwards.
    ve->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    AVCodecContext* ae = out.aenc.get();
    ae->sample_rate = 8000;
    av_channel_layout_default(&ae->ch_layout, 1);
    ae->sample_fmt = AV_SAMPLE_FMT_S16;
    ae->bit_rate = std::atoi(argv[7]) * 1000;
    ae->time_base = AVRational{1, 8000};
    ae->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(ve, vcodec, nullptr) < 0 || avcodec_open2(ae, acodec, nullptr) < 0)
        return fail("cannot open encoders");
    out.vst = avformat_new_stream(out.oc, nullptr);
    out.ast = avformat_new_stream(out.oc, nullptr);
    avcodec_parameters_from_context(out.vst->codecpar, ve);
    avcodec_parameters_from_context(out.ast->codecpar, ae);
    // The stream is labelled H.263 even when the H.263+ encoder fills it; this has to happen
    // before the header is written.
    if (plus)
        out.vst->codecpar->codec_id = AV_CODEC_ID_H263;
    out.vst->time_base = ve->time_base;
    out.ast->time_base = ae->time_base;
    if (avio_open(&out.oc->pb, output, AVIO_FLAG_WRITE) < 0 || avformat_write_header(out.oc, nullptr) < 0)
        return fail("cannot write header");

    SwsPtr sws;
    SwrContext* swrRaw = nullptr;
    swr_alloc_set_opts2(&swrRaw, &ae->ch_layout, AV_SAMPLE_FMT_S16, 8000, &adec->ch_layout, adec->sample_fmt,
        adec->sample_rate, 0, nullptr);
    SwrPtr swr(swrRaw);
    if (!swr || swr_init(swr.get()) < 0)
        return fail("no resampler");
    // Bridges the decoder's frame size and the encoder's fixed one. An MP3 frame of 1152 samples
    // at 44100 Hz gives about 209 at 8000 Hz: one AMR frame of 160, with 49 left for the next.
    AudioFifoPtr fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, 1, 4096));
    FramePtr decoded(av_frame_alloc()), scaled(av_frame_alloc()), samples(av_frame_alloc());
    std::vector<uint8_t> resampled(1 << 16);
    PacketPtr pkt(av_packet_alloc());
    int64_t videoPts = 0, audioPts = 0;
    // The limit in frames: 60 s at 25 fps is 1500.
    const int64_t videoLimit = av_rescale_q(limitUs, AV_TIME_BASE_Q, ve->time_base);

    // Each decoded picture gives one output picture, numbered by a counter and not by its source
    // timestamp; pictures past the limit are dropped.
    auto encodeVideo = [&](AVFrame* f) {
        if (videoPts >= videoLimit)
            return;
        // The call either returns the old context or frees it and makes another, so the handle
        // must give up ownership first.
        sws.reset(sws_getCachedContext(sws.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
            height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        // The encoder may still hold a reference to the last picture. Drawing into that buffer
        // would change it, so a new one is allocated then, as for the first picture.
        if (!av_frame_is_writable(scaled.get()) || !scaled->data[0]) {
            av_frame_unref(scaled.get());
            scaled->format = AV_PIX_FMT_YUV420P;
            scaled->width = width;
            scaled->height = height;
            av_frame_get_buffer(scaled.get(), 0);
        }
        sws_scale(sws.get(), f->data, f->linesize, 0, f->height, scaled->data, scaled->linesize);
        scaled->pts = videoPts++;
        avcodec_send_frame(ve, scaled.get());
        drain(out, ve, out.vst);
    };
    auto encodeAudio = [&](AVFrame* f) {
        uint8_t* dst = resampled.data();
        // The room is given in samples: 65536 bytes hold 32768 mono 16-bit ones.
        const int got = swr_convert(swr.get(), &dst, static_cast<int>(resampled.size() / 2),
            const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got > 0)
            av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(&dst), got);
        // Only whole encoder frames are taken. The limit is in samples: 60 s is 480000, or 3000
        // frames of 160.
        while (av_audio_fifo_size(fifo.get()) >= ae->frame_size && audioPts < limitUs * 8000 / 1000000) {
            av_frame_unref(samples.get());
            samples->format = AV_SAMPLE_FMT_S16;
            samples->nb_samples = ae->frame_size;
            samples->sample_rate = 8000;
            av_channel_layout_default(&samples->ch_layout, 1);
            av_frame_get_buffer(samples.get(), 0);
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(samples->data), ae->frame_size);
            samples->pts = audioPts;
            audioPts += ae->frame_size;
            avcodec_send_frame(ae, samples.get());
            drain(out, ae, out.ast);
        }
    };
    // A null packet puts the decoder into flushing, and the loop then collects the frames it held
    // back.
    auto decode = [&](AVCodecContext* dec, const AVPacket* p, bool video) {
        avcodec_send_packet(dec, p);
        while (avcodec_receive_frame(dec, decoded.get()) >= 0) {
            if (video)
                encodeVideo(decoded.get());
            else
                encodeAudio(decoded.get());
            av_frame_unref(decoded.get());
        }
    };
    while (av_read_frame(ic, pkt.get()) >= 0) {
        if (pkt->stream_index == vi)
            decode(vdec.get(), pkt.get(), true);
        else if (pkt->stream_index == ai)
            decode(adec.get(), pkt.get(), false);
        av_packet_unref(pkt.get());
        // Both streams must reach the limit; if one ends early, reading goes on to the end of the
        // input.
        if (videoPts >= videoLimit && audioPts >= limitUs * 8000 / 1000000)
            break;
    }
    // Decoders are flushed before encoders, because their last frames still have to be encoded and
    // an encoder takes no more input after its null frame.
    decode(vdec.get(), nullptr, true);
    decode(adec.get(), nullptr, false);
    avcodec_send_frame(ve, nullptr);
    drain(out, ve, out.vst);
    avcodec_send_frame(ae, nullptr);
    drain(out, ae, out.ast);
    // The trailer needs the file still open and every packet written, so it comes after both
    // drains and before the close.
    av_write_trailer(out.oc);
    avio_closep(&out.oc->pb);
    avformat_free_context(out.oc);
    avformat_close_input(&ic);
    // Printed once the output is closed, so the time covers writing it; bench_engine reads this
    // line from stdout.
    clock.Print();
    return 0;
}
