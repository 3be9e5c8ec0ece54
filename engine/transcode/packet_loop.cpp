// The packet loop: the file whose output lags most is read, its packets' timestamps are
// corrected for jumps of the file's clock, decoded, and handed to every output they feed.
#include "engine/transcode/transcode_stages.h"

#include "base/display_rotation.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/transcode/phone_labelling.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/transcode/progress_report.h"
#include "engine/transcode/audio_path.h"
#include "engine/transcode/early_end.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/encoder_output.h"
#include "engine/transcode/input_file.h"
#include "engine/transcode/output_file.h"
#include "engine/transcode/pass_statistics.h"
#include "engine/transcode/stream_time.h"
#include "engine/transcode/transcode_loop.h"
#include "engine/transcode/video_path.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/time.h>
}

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {

// A packet further than this from where its stream's packets lead is a jump of the file's clock
// (a recording paused and resumed, a broadcast splice), not a gap in the content. Forwards, gaps
// up to 10 s are kept as gaps; backwards, content never goes, so any real step back is a jump.
constexpr int64_t kForwardJumpLimit = 10 * AV_TIME_BASE;   // µs
constexpr int64_t kBackwardJumpLimit = AV_TIME_BASE / 10;  // µs

// How long a packet of the stream lasts (µs): its own duration, else one picture at the stream's
// rate or one frame of audio; 0 when nothing tells.
int64_t packetDuration(const InputStreamState& ist, const AVPacket* pkt)
{
    const AVRational tb = ist.stream->time_base;
    const AVCodecParameters* par = ist.stream->codecpar;
    int64_t duration = pkt->duration > 0 ? ToMicroseconds(pkt->duration, tb) : 0;
    if (!duration && par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = StreamPictureRate(ist.stream);
        if (rate.num)
            duration = av_rescale(AV_TIME_BASE, rate.den, rate.num);
    } else if (!duration && par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->frame_size > 0) {
        duration = av_rescale(par->frame_size, AV_TIME_BASE, par->sample_rate);
    }
    return duration;
}

// Passes a packet of a stream that is only copied to every output it feeds.
void copyPacket(TranscodeRun& run, int inputIndex, const AVPacket* pkt)
{
    EngineOptions& o = run.conv.options;
    InputStreamState& ist = run.inputs[static_cast<size_t>(inputIndex)];
    const AVRational tb = ist.stream->time_base;
    const AVCodecParameters* par = ist.stream->codecpar;
    const int64_t duration = packetDuration(ist, pkt);
    if (ist.expected_ts != AV_NOPTS_VALUE)
        ist.expected_ts += duration;
    const int64_t offset = InputOffset(run, ist.file_no);
    if (o.start_time != 0 && ist.current_ts + offset < o.start_time)
        return;
    PacketPtr copy(av_packet_alloc());
    if (!copy)
        return;
    for (OutputStreamState& ost : run.outputs) {
        if (ost.source_no != inputIndex || ost.needs_encoding)
            continue;
        if (av_packet_ref(copy.get(), pkt) < 0)
            return;
        const int64_t shift = av_rescale_q(offset - o.start_time, AV_TIME_BASE_Q, tb);
        if (copy->pts != AV_NOPTS_VALUE)
            copy->pts += shift;
        if (copy->dts != AV_NOPTS_VALUE)
            copy->dts += shift;
        av_packet_rescale_ts(copy.get(), tb, ost.stream->time_base);
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            o.audio_bytes += pkt->size;
        } else {
            o.video_bytes += pkt->size;
            ++ost.output_position;
        }
        ost.input_time = (ist.current_ts + offset - o.start_time) / 1e6;
        WritePacket(run, ost, copy.get());
        av_packet_unref(copy.get());
        ++ost.frames_out;
    }
}

void emulateInputRate(InputStreamState& ist)
{
    if (!ist.emu_clock_start)
        return;
    const AVRational rate = StreamPictureRate(ist.stream);
    if (rate.num > 0) {
        const int64_t target = av_rescale(static_cast<int64_t>(ist.emu_frames) * rate.den, AV_TIME_BASE, rate.num);
        const int64_t elapsed = av_gettime_relative() - ist.emu_clock_start;
        if (target > elapsed)
            av_usleep(static_cast<unsigned>((target - elapsed) / 1000 * 1000));
    }
    ++ist.emu_frames;
}

void dispatchVideo(TranscodeRun& run, int inputIndex, AVFrame* frame)
{
    InputStreamState& ist = run.inputs[static_cast<size_t>(inputIndex)];
    ist.quality = static_cast<float>(frame->quality);
    const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE
        ? ToMicroseconds(frame->best_effort_timestamp, ist.stream->time_base)
        : (ist.expected_ts != AV_NOPTS_VALUE ? ist.expected_ts : ist.current_ts);
    ist.current_ts = ts;
    const AVRational rate = StreamPictureRate(ist.stream);
    int64_t duration = rate.num ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 0;
    if (frame->pkt_duration > 0)
        duration = ToMicroseconds(frame->pkt_duration, ist.stream->time_base);
    ist.expected_ts = ts + duration;

    FramePtr deinterlaced = DeinterlaceIfRequested(run.conv, frame);
    const AVFrame* picture = TurnPicture(deinterlaced ? deinterlaced.get() : frame, ist.rotation, ist.turner);
    emulateInputRate(ist);
    if (!picture)
        return;

    const int64_t offset = InputOffset(run, ist.file_no);
    const int64_t start = run.files[static_cast<size_t>(ist.file_no)].decoded_start;
    if (start != 0 && ts + offset < start)
        return;
    for (OutputStreamState& ost : run.outputs) {
        if (ost.source_no != inputIndex || !ost.needs_encoding)
            continue;
        ost.input_time = (ts + offset - start) / 1e6;
        EmitVideoFrame(run, ost, ist, picture);
        ReleaseWaitingSound(run, ost);
    }
}

// Returns false when the run cannot go on (no resampler for changed audio).
bool dispatchAudio(TranscodeRun& run, int inputIndex, AVFrame* frame, bool& decodeFailed)
{
    const EngineOptions& o = run.conv.options;
    InputStreamState& ist = run.inputs[static_cast<size_t>(inputIndex)];
    if (!CheckAudioChange(run, ist, inputIndex, frame->sample_rate, frame->ch_layout.nb_channels))
        return false;
    const int bytes = DecodedToS16(ist, frame);
    if (bytes < 0) {
        decodeFailed = true;
        return true;
    }
    if (bytes == 0)
        return true;
    ApplyVolume(reinterpret_cast<int16_t*>(ist.samples.data()), static_cast<size_t>(bytes) / 2, o.audio_volume);

    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE
        ? ToMicroseconds(frame->best_effort_timestamp, ist.stream->time_base)
        : (ist.expected_ts != AV_NOPTS_VALUE ? ist.expected_ts : ist.current_ts);
    const int channels = frame->ch_layout.nb_channels;
    const int rate = frame->sample_rate;
    ist.current_ts = ts;
    ist.expected_ts = ts + av_rescale(bytes / (channels * 2), AV_TIME_BASE, rate);

    const uint8_t* data = ist.samples.data();
    int size = bytes;
    const int64_t offset = InputOffset(run, ist.file_no);
    const int64_t start = run.files[static_cast<size_t>(ist.file_no)].decoded_start;
    if (start != 0 && ts + offset < start) {
        // Samples before the start are not output; a block that straddles it keeps its tail.
        const int64_t skip = av_rescale_rnd(start - (ts + offset), rate, AV_TIME_BASE, AV_ROUND_UP);
        if (skip >= size / (channels * 2))
            return true;
        data += skip * channels * 2;
        size -= static_cast<int>(skip) * channels * 2;
        ts += av_rescale(skip, AV_TIME_BASE, rate);
    }
    for (OutputStreamState& ost : run.outputs) {
        if (ost.source_no != inputIndex || !ost.needs_encoding)
            continue;
        ost.input_time = (ts + offset - start) / 1e6;
        EmitAudio(run, ost, ist, data, size);
    }
    return true;
}

}  // namespace

double OutputTime(const OutputStreamState& ost)
{
    if (ost.needs_encoding && ost.enc) {
        if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO)
            return ost.enc->framerate.num
                ? static_cast<double>(ost.output_position) * ost.enc->framerate.den / ost.enc->framerate.num
                : 0.0;
        if (ost.enc->codec_type == AVMEDIA_TYPE_AUDIO)
            return ost.sound.next_audio_pts == AV_NOPTS_VALUE
                ? 0.0
                : static_cast<double>(ost.sound.next_audio_pts) / ost.enc->sample_rate;
    }
    return ost.muxed_until;
}

int64_t InputOffset(const TranscodeRun& run, int file)
{
    return run.conv.options.input_time_offsets[static_cast<size_t>(file)] -
        run.files[static_cast<size_t>(file)].ts_base;
}

int DecodeAndDispatch(TranscodeRun& run, int inputIndex, const AVPacket* pkt)
{
    InputStreamState& ist = run.inputs[static_cast<size_t>(inputIndex)];
    if (pkt && pkt->dts != AV_NOPTS_VALUE)
        ist.expected_ts = ist.current_ts = ToMicroseconds(pkt->dts, ist.stream->time_base);
    if (!pkt && ist.expected_ts != AV_NOPTS_VALUE)
        ist.current_ts = ist.expected_ts;

    if (!ist.needs_decoding) {
        if (pkt)
            copyPacket(run, inputIndex, pkt);
        return 0;
    }

    AVCodecContext* dec = ist.decoder.get();
    bool failed = false;
    int rc = avcodec_send_packet(dec, pkt);
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR(EAGAIN))
        failed = true;
    while (!failed && !run.aborted) {
        rc = avcodec_receive_frame(dec, ist.decoded.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            failed = true;
            break;
        }
        AVFrame* frame = ist.decoded.get();
        if (dec->codec_type == AVMEDIA_TYPE_VIDEO)
            dispatchVideo(run, inputIndex, frame);
        else if (dec->codec_type == AVMEDIA_TYPE_AUDIO && !dispatchAudio(run, inputIndex, frame, failed))
            run.aborted = true;
        av_frame_unref(frame);
    }
    if (!pkt) {
        // The last picture stays on screen until its own duration ends.
        const int64_t end = ist.expected_ts != AV_NOPTS_VALUE ? ist.expected_ts + InputOffset(run, ist.file_no) -
                run.files[static_cast<size_t>(ist.file_no)].decoded_start
                                                              : 0;
        for (OutputStreamState& ost : run.outputs) {
            if (ost.source_no != inputIndex || !ost.needs_encoding)
                continue;
            if (dec->codec_type == AVMEDIA_TYPE_VIDEO) {
                FinishVideoFrames(run, ost, end / 1e6);
                ost.input_ended = true;
                ReleaseWaitingSound(run, ost);
            } else {
                FinishShapedAudio(run, ost);
            }
            FlushEncoder(run, ost);
        }
    }
    return failed ? -1 : 0;
}

namespace {

// The discontinuity rule, on packets as they are read: a packet far from where its stream's
// packets lead means the file's clock jumped, and from then on the file's packets are moved back
// by the jump, so that the content runs on without a gap and sound stays with picture. The
// packets are corrected before they reach a decoder, and the prediction comes from packets
// alone: decoder delay (frame threads hold pictures back) can never make the rule fire or miss.
void correctPacketTimestamps(TranscodeRun& run, InputStreamState& ist, AVPacket* pkt)
{
    const EngineOptions& o = run.conv.options;
    InputFileState& file = run.files[static_cast<size_t>(ist.file_no)];
    const AVRational tb = ist.stream->time_base;
    if (pkt->dts != AV_NOPTS_VALUE && !o.copy_ts) {
        int64_t dts = ToMicroseconds(pkt->dts, tb) + file.ts_correction;
        if (ist.next_packet_dts != AV_NOPTS_VALUE) {
            // Backwards is measured from the last packet itself: a stream whose packets claim
            // too long a duration must not look as if it stepped back.
            const int64_t delta = dts - ist.next_packet_dts;
            if (delta > kForwardJumpLimit || dts < ist.last_packet_dts - kBackwardJumpLimit) {
                file.ts_correction -= delta;
                dts -= delta;
                if (o.verbose > 2)
                    run.conv.log.Log(nullptr, kLogInfo, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64 "\n", delta,
                        file.ts_correction);
                for (int k = 0; k < file.stream_count; ++k)
                    run.inputs[static_cast<size_t>(file.first_stream_index + k)].at_resync_point = true;
            }
        }
        ist.last_packet_dts = dts;
        ist.next_packet_dts = dts + packetDuration(ist, pkt);
    }
    if (file.ts_correction != 0) {
        const int64_t shift = av_rescale_q(file.ts_correction, AV_TIME_BASE_Q, tb);
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts += shift;
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts += shift;
    }
}

// How far the reading has got for `ost` (seconds): its output time, and for sound the samples
// that wait for the pictures in its queue (early_end.h), read all the same.
double readTime(const EngineOptions& o, const OutputStreamState& ost)
{
    double t = OutputTime(ost);
    if (PicturesMayEndEarly(o) && EncodesSound(ost) && ost.sound.next_audio_pts != AV_NOPTS_VALUE)
        t += static_cast<double>(av_audio_fifo_size(ost.sound.sample_fifo.get())) / ost.enc->sample_rate;
    return t;
}

int frameLimit(const EngineOptions& o, const OutputStreamState& ost)
{
    switch (ost.stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return o.max_frames_video;
    case AVMEDIA_TYPE_AUDIO: return o.max_frames_audio;
    default: return o.max_frames_data;
    }
}

// The input file to read next: the one whose output lags most; -1 when the reading is over.
// Once the encoded pictures are at their limit, only sound still short of the last picture's
// end is read, up to it, so that the sound ends there however far ahead of the pictures it was
// read (early_end.h); any other frame limit ends the reading.
int nextFile(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    if (o.limit_filesize && !run.output_files.empty() && run.output_files[0]->pb &&
        avio_tell(run.output_files[0]->pb) > static_cast<int64_t>(o.limit_filesize) * 1024)
        run.size_limit_reached = true;
    bool picturesDone = run.size_limit_reached;
    for (const OutputStreamState& ost : run.outputs) {
        if (ost.frames_out < frameLimit(o, ost))
            continue;
        if (!EndsTheSoundWithIt(ost))
            return -1;
        picturesDone = true;
    }
    int chosen = -1;
    double smallest = 1e100;
    for (const OutputStreamState& ost : run.outputs) {
        const double t = readTime(o, ost);
        const int file = run.inputs[static_cast<size_t>(ost.source_no)].file_no;
        if (run.files[static_cast<size_t>(file)].at_end || (picturesDone && !SoundShortOfPictures(run, ost)))
            continue;
        if (t < smallest) {
            smallest = t;
            chosen = file;
        }
    }
    if (o.recording_time > 0 && smallest >= o.recording_time / 1000000.0)
        return -1;
    return chosen;
}

void mainLoop(TranscodeRun& run)
{
    EngineOptions& o = run.conv.options;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return;
    while (!run.conv.stop.Flag()) {
        const int chosen = nextFile(run);
        if (chosen < 0)
            break;
        InputFileState& file = run.files[static_cast<size_t>(chosen)];
        if (av_read_frame(file.context, pkt.get()) < 0) {
            file.at_end = true;
            if (o.opt_shortest)
                break;
            continue;
        }
        ++run.packets_read;
        if (o.do_pkt_dump)
            av_pkt_dump2(stdout, pkt.get(), o.do_hex_dump, file.context->streams[pkt->stream_index]);
        if (pkt->stream_index < file.stream_count) {
            const int index = file.first_stream_index + pkt->stream_index;
            InputStreamState& ist = run.inputs[static_cast<size_t>(index)];
            if (!ist.unclaimed) {
                correctPacketTimestamps(run, ist, pkt.get());
                if (DecodeAndDispatch(run, index, pkt.get()) < 0) {
                    if (o.verbose >= 0)
                        run.conv.log.Log(nullptr, kLogError, "Error while decoding stream #%d.%d\n", ist.file_no, ist.stream_no);
                    av_packet_unref(pkt.get());
                    continue;
                }
            }
        }
        av_packet_unref(pkt.get());
        if (ReportProgress(run, false))
            KeepOutputsWrittenOut(run.conv);
        run.conv.PumpHostMessages();
        if (run.write_failed || run.aborted)
            break;
    }
}

}  // namespace

void RunPacketLoop(TranscodeRun& run) { mainLoop(run); }

void DrainDecoders(TranscodeRun& run)
{
    // Pictures first: the sound that waits for them (early_end.h) is encoded once they are out.
    const auto drain = [&run](bool video) {
        for (size_t i = 0; i < run.inputs.size(); ++i) {
            const InputStreamState& ist = run.inputs[i];
            const bool isVideo = ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            if (ist.needs_decoding && isVideo == video)
                DecodeAndDispatch(run, static_cast<int>(i), nullptr);
        }
    };
    drain(true);
    drain(false);
}

}  // namespace velmora
