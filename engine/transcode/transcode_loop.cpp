// One conversion from the opened inputs to the created outputs: stream tables and mapping,
// codecs, headers, the packet loop with its limits and stop flag, draining and trailers.
#include "engine/transcode/transcode_loop.h"

#include "engine/transcode/audio_path.h"
#include "base/display_rotation.h"
#include "engine/transcode/encoder_output.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/transcode/input_file.h"
#include "engine/transcode/pass_statistics.h"
#include "engine/phone/phone_labelling.h"
#include "engine/report/progress_record.h"
#include "engine/report/progress_report.h"
#include "engine/transcode/video_path.h"
#include "engine/report/video_stats.h"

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

int64_t toMicroseconds(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AV_TIME_BASE_Q); }

AVRational streamFrameRate(const AVStream* st)
{
    if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
        return st->r_frame_rate;
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        return st->avg_frame_rate;
    return AVRational{0, 1};
}

bool buildTables(TranscodeRun& run)
{
    EngineOptions& o = run.conv.options;
    int first = 0;
    for (size_t f = 0; f < o.input_files.size(); ++f) {
        AVFormatContext* ic = o.input_files[f].get();
        InputFileState file;
        file.context = ic;
        file.first_stream_index = first;
        file.stream_count = static_cast<int>(ic->nb_streams);
        file.ts_base = (!o.copy_ts && ic->start_time != AV_NOPTS_VALUE) ? ic->start_time : 0;
        const InputFileDetails& details = InputDetails(run.conv, static_cast<int>(f));
        file.decoded_start = o.start_time != 0 ? o.start_time : details.seek_offset;
        first += file.stream_count;
        run.files.push_back(file);
        for (unsigned s = 0; s < ic->nb_streams; ++s) {
            InputStreamState ist;
            ist.file_no = static_cast<int>(f);
            ist.stream_no = static_cast<int>(s);
            ist.stream = ic->streams[s];
            ist.rotation = DisplayRotation(ist.stream);
            if (s < details.streams.size() && details.streams[s].rate_emu) {
                ist.emu_clock_start = av_gettime_relative();
                ist.emu_frames = 0;
            }
            run.inputs.push_back(std::move(ist));
        }
    }
    for (size_t f = 0; f < o.output_files.size(); ++f)
        run.output_files.push_back(o.output_files[f].get());
    run.packets_written.assign(run.output_files.size(), 0);
    return true;
}

bool checkMaps(const TranscodeRun& run, size_t outputCount)
{
    const EngineOptions& o = run.conv.options;
    if (o.stream_maps.empty())
        return true;
    if (o.stream_maps.size() != outputCount) {
        std::fprintf(stderr, "A>Number of stream maps must match number of output streams\n");
        return false;
    }
    for (const StreamMap& m : o.stream_maps) {
        if (m.file_index < 0 || m.file_index >= static_cast<int>(run.files.size()) || m.stream_index < 0 ||
            m.stream_index >= run.files[m.file_index].stream_count) {
            std::fprintf(stderr, "A>Could not find input stream #%d.%d\n", m.file_index, m.stream_index);
            return false;
        }
    }
    return true;
}

bool mapStreams(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    size_t count = 0;
    for (size_t f = 0; f < run.output_files.size(); ++f)
        count += OutputDetails(run.conv, static_cast<int>(f)).streams.size();
    if (!checkMaps(run, count))
        return false;
    int index = 0;
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        OutputFileDetails& details = OutputDetails(run.conv, static_cast<int>(f));
        for (size_t s = 0; s < details.streams.size(); ++s, ++index) {
            OutputStreamSetup& setup = details.streams[s];
            OutputStreamState ost;
            ost.file_no = static_cast<int>(f);
            ost.stream_no = static_cast<int>(s);
            ost.index = index;
            ost.file = run.output_files[f];
            ost.stream = setup.stream;
            ost.setup = &setup;
            ost.enc = setup.enc.get();
            int source = -1;
            if (!o.stream_maps.empty()) {
                const StreamMap& m = o.stream_maps[static_cast<size_t>(index)];
                source = run.files[m.file_index].first_stream_index + m.stream_index;
                if (run.inputs[source].stream->codecpar->codec_type != setup.type) {
                    std::fprintf(stderr, "A>Codec type mismatch for mapping #%d.%d -> #%d.%d\n", m.file_index,
                        m.stream_index, ost.file_no, ost.stream_no);
                    return false;
                }
            } else {
                for (size_t j = 0; j < run.inputs.size() && source < 0; ++j)
                    if (run.inputs[j].unclaimed && run.inputs[j].stream->codecpar->codec_type == setup.type)
                        source = static_cast<int>(j);
                for (size_t j = run.inputs.size(); j-- > 0 && source < 0;)
                    if (run.inputs[j].stream->codecpar->codec_type == setup.type)
                        source = static_cast<int>(j);
                if (source < 0) {
                    std::fprintf(stderr, "A>Could not find input stream matching output stream #%d.%d\n", ost.file_no,
                        ost.stream_no);
                    return false;
                }
            }
            run.inputs[source].unclaimed = false;
            ost.source_no = source;
            run.outputs.push_back(std::move(ost));
        }
    }
    return true;
}

bool allocateDecoder(Conversion& c, InputStreamState& ist)
{
    if (ist.decoder)
        return true;
    ist.decoder.reset(avcodec_alloc_context3(nullptr));
    c.log.Claim(ist.decoder.get());
    ist.decoded.reset(av_frame_alloc());
    if (!ist.decoder || !ist.decoded)
        return false;
    return avcodec_parameters_to_context(ist.decoder.get(), ist.stream->codecpar) >= 0;
}

void prepareCopy(OutputStreamState& ost, InputStreamState& ist)
{
    AVCodecParameters* out = ost.stream->codecpar;
    const AVCodecParameters* in = ist.stream->codecpar;
    const uint32_t tag = out->codec_tag;
    avcodec_parameters_copy(out, in);
    out->codec_tag = tag;
    if (!tag) {
        // Keep the input's tag only where the output container knows it for this codec.
        const AVOutputFormat* fmt = ost.file->oformat;
        unsigned int known = 0;
        if (!fmt->codec_tag || (av_codec_get_id(fmt->codec_tag, in->codec_tag) == in->codec_id) ||
            !av_codec_get_tag2(fmt->codec_tag, in->codec_id, &known))
            out->codec_tag = in->codec_tag;
        else
            out->codec_tag = 0;
    }
    ost.stream->time_base = ist.stream->time_base;
    if (in->codec_type == AVMEDIA_TYPE_AUDIO) {
        ist.seen_sample_rate = in->sample_rate;
        ist.seen_channels = in->ch_layout.nb_channels;
    } else if (in->codec_type == AVMEDIA_TYPE_VIDEO) {
        ost.stream->avg_frame_rate = ist.stream->avg_frame_rate;
        ost.stream->r_frame_rate = ist.stream->r_frame_rate;
        ost.stream->sample_aspect_ratio = ist.stream->sample_aspect_ratio;
    }
}

bool openPassLog(const EngineOptions& o, OutputStreamState& ost)
{
    AVCodecContext* enc = ost.enc;
    if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return true;
    char name[1024];
    std::snprintf(name, sizeof name, "%s-%d.log",
        o.pass_logfilename.empty() ? "ffmpeg2pass" : o.pass_logfilename.c_str(), ost.index);
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        ost.pass_log_file.reset(std::fopen(name, "w"));
        if (!ost.pass_log_file) {
            std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
            return false;
        }
        return true;
    }
    FilePtr f(std::fopen(name, "r"));
    if (!f) {
        std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
        return false;
    }
    std::fseek(f.get(), 0, SEEK_END);
    const long size = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_SET);
    ost.stats_in.reset(static_cast<char*>(av_malloc(static_cast<size_t>(std::max(size, 0L)) + 1)));
    if (!ost.stats_in) {
        std::fprintf(stderr, "A>Could not allocate log buffer\n");
        return false;
    }
    const size_t got = size > 0 ? std::fread(ost.stats_in.get(), 1, static_cast<size_t>(size), f.get()) : 0;
    ost.stats_in.get()[got] = '\0';
    if (UsesMpegRateControl(ost.setup->codec) && !SecondPassReachesRate(ost.stats_in.get(), enc)) {
        std::fprintf(stderr, "A>%s: %d kbit/s is too low for this video even at the coarsest quantiser\n", name,
            static_cast<int>(enc->bit_rate / 1000));
        return false;
    }
    enc->stats_in = ost.stats_in.get();
    return true;
}

bool prepareOutputs(TranscodeRun& run)
{
    for (OutputStreamState& ost : run.outputs) {
        InputStreamState& ist = run.inputs[ost.source_no];
        if (ost.setup->copy) {
            prepareCopy(ost, ist);
            continue;
        }
        if (!ost.enc || !allocateDecoder(run.conv, ist))
            return false;
        ist.needs_decoding = true;
        ost.needs_encoding = true;
        if (ost.setup->type == AVMEDIA_TYPE_AUDIO) {
            if (!PrepareAudioOutput(run.conv.options, ost, ist)) {
                std::fprintf(stderr, "Can't resample.  Aborting.\n");
                return false;
            }
        } else if (!PrepareVideoOutput(
                       run.conv, ost, ist.stream->codecpar->width, ist.stream->codecpar->height, ist.stream->codecpar->format)) {
            return false;
        }
        if (!openPassLog(run.conv.options, ost))
            return false;
    }
    return true;
}

bool openCodecs(TranscodeRun& run)
{
    EngineOptions& o = run.conv.options;
    for (OutputStreamState& ost : run.outputs) {
        if (!ost.needs_encoding)
            continue;
        if (!ost.setup->codec) {
            std::fprintf(stderr, "A>Unsupported codec for output stream #%d.%d\n", ost.file_no, ost.stream_no);
            return false;
        }
        if (avcodec_open2(ost.enc, ost.setup->codec, nullptr) < 0) {
            std::fprintf(stderr,
                "A>Error while opening codec for output stream #%d.%d - maybe incorrect parameters such as "
                "bit_rate, rate, width or height\n",
                ost.file_no, ost.stream_no);
            return false;
        }
        o.header_bytes += ost.enc->extradata_size;
        AVCodecParameters* par = ost.stream->codecpar;
        avcodec_parameters_from_context(par, ost.enc);
        if (ost.setup->stored_codec_id != AV_CODEC_ID_NONE)
            par->codec_id = ost.setup->stored_codec_id;
        if (ost.setup->bit_rate_tag > 0)
            par->bit_rate = ost.setup->bit_rate_tag;
        ost.stream->time_base = ost.enc->time_base;
        if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            ost.stream->avg_frame_rate = ost.enc->framerate;
            ost.stream->r_frame_rate = ost.enc->framerate;
        }
    }
    for (size_t i = 0; i < run.inputs.size(); ++i) {
        InputStreamState& ist = run.inputs[i];
        if (!ist.needs_decoding)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(ist.stream->codecpar->codec_id);
        if (!decoder) {
            std::fprintf(stderr, "A>Unsupported codec (id=%d) for input stream #%d.%d\n",
                static_cast<int>(ist.stream->codecpar->codec_id), ist.file_no, ist.stream_no);
            return false;
        }
        AVCodecContext* dec = ist.decoder.get();
        const InputFileDetails& details = InputDetails(run.conv, ist.file_no);
        const InputStreamSettings settings = static_cast<size_t>(ist.stream_no) < details.streams.size()
            ? details.streams[static_cast<size_t>(ist.stream_no)]
            : InputStreamSettings{};
        dec->pkt_timebase = ist.stream->time_base;
        // Frame and slice threads give the same pictures as one thread, only sooner.
        dec->thread_count = settings.thread_count;
        dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        dec->workaround_bugs = settings.workaround_bugs;
        dec->error_concealment = settings.error_concealment;
        dec->idct_algo = settings.idct_algo;
        dec->debug = settings.debug;
        if (settings.lowres > 0 && decoder->max_lowres > 0)
            dec->lowres = std::min(settings.lowres, static_cast<int>(decoder->max_lowres));
        if (settings.bitexact)
            dec->flags |= AV_CODEC_FLAG_BITEXACT;
        if (avcodec_open2(dec, decoder, nullptr) < 0) {
            std::fprintf(stderr, "A>Error while opening codec for input stream #%d.%d\n", ist.file_no, ist.stream_no);
            return false;
        }
    }
    return true;
}

void initTimestamps(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    for (InputStreamState& ist : run.inputs) {
        ist.current_ts = 0;
        const AVStream* st = ist.stream;
        ist.expected_ts = st->start_time != AV_NOPTS_VALUE ? toMicroseconds(st->start_time, st->time_base) : 0;
        // After a seek, or with an offset, the first timestamp cannot be predicted.
        if (o.input_time_offsets[ist.file_no] != 0 || InputDetails(run.conv, ist.file_no).seek_target != 0)
            ist.expected_ts = AV_NOPTS_VALUE;
        // Where a stream's packets lead is learnt from its first packet, which is never a jump.
        ist.next_packet_dts = ist.last_packet_dts = AV_NOPTS_VALUE;
        ist.at_resync_point = true;
    }
}

bool copyMetaData(const TranscodeRun& run)
{
    static const char* const kKeys[] = {
        "title", "author", "artist", "copyright", "comment", "album", "date", "year", "track", "genre"};
    for (const MetaDataMap& m : run.conv.options.meta_data_maps) {
        if (m.out_file < 0 || m.out_file >= static_cast<int>(run.output_files.size())) {
            std::fprintf(
                stderr, "A>Invalid output file index %d map_meta_data(%d,%d)\n", m.out_file, m.out_file, m.in_file);
            return false;
        }
        if (m.in_file < 0 || m.in_file >= static_cast<int>(run.files.size())) {
            std::fprintf(
                stderr, "A>Invalid input file index %d map_meta_data(%d,%d)\n", m.in_file, m.out_file, m.in_file);
            return false;
        }
        AVFormatContext* out = run.output_files[m.out_file];
        const AVFormatContext* in = run.files[m.in_file].context;
        for (const char* key : kKeys)
            if (const AVDictionaryEntry* e = av_dict_get(in->metadata, key, nullptr, 0))
                av_dict_set(&out->metadata, key, std::string(e->value).substr(0, 511).c_str(), 0);
    }
    return true;
}

bool writeHeaders(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        AlwaysShownMessages shown(run.conv.log);
        av_dump_format(run.output_files[f], static_cast<int>(f), run.output_files[f]->url, 1);
    }
    if (o.verbose >= 0) {
        std::fprintf(stderr, "Stream mapping:\n");
        for (const OutputStreamState& ost : run.outputs) {
            const InputStreamState& ist = run.inputs[ost.source_no];
            std::fprintf(stderr, "  Stream #%d.%d -> #%d.%d\n", ist.file_no, ist.stream_no, ost.file_no, ost.stream_no);
        }
    }
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        AVFormatContext* oc = run.output_files[f];
        if (avformat_write_header(oc, nullptr) < 0) {
            std::fprintf(stderr, "A>Could not write header for output file #%d (incorrect codec parameters ?)\n",
                static_cast<int>(f));
            if (oc->pb && oc->pb->error < 0)
                ReportWriteError(run.conv, static_cast<int>(f), oc->pb->error);
            return false;
        }
    }
    return true;
}

// How long a packet of the stream lasts (µs): its own duration, else one picture at the stream's
// rate or one frame of audio; 0 when nothing tells.
int64_t packetDuration(const InputStreamState& ist, const AVPacket* pkt)
{
    const AVRational tb = ist.stream->time_base;
    const AVCodecParameters* par = ist.stream->codecpar;
    int64_t duration = pkt->duration > 0 ? toMicroseconds(pkt->duration, tb) : 0;
    if (!duration && par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = streamFrameRate(ist.stream);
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
    const AVRational rate = streamFrameRate(ist.stream);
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
        ? toMicroseconds(frame->best_effort_timestamp, ist.stream->time_base)
        : (ist.expected_ts != AV_NOPTS_VALUE ? ist.expected_ts : ist.current_ts);
    ist.current_ts = ts;
    const AVRational rate = streamFrameRate(ist.stream);
    int64_t duration = rate.num ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 0;
    if (frame->pkt_duration > 0)
        duration = toMicroseconds(frame->pkt_duration, ist.stream->time_base);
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
        ? toMicroseconds(frame->best_effort_timestamp, ist.stream->time_base)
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
            return ost.next_audio_pts == AV_NOPTS_VALUE
                ? 0.0
                : static_cast<double>(ost.next_audio_pts) / ost.enc->sample_rate;
    }
    return ost.muxed_until;
}

int64_t InputOffset(const TranscodeRun& run, int file)
{
    return run.conv.options.input_time_offsets[static_cast<size_t>(file)] - run.files[static_cast<size_t>(file)].ts_base;
}

int DecodeAndDispatch(TranscodeRun& run, int inputIndex, const AVPacket* pkt)
{
    InputStreamState& ist = run.inputs[static_cast<size_t>(inputIndex)];
    if (pkt && pkt->dts != AV_NOPTS_VALUE)
        ist.expected_ts = ist.current_ts = toMicroseconds(pkt->dts, ist.stream->time_base);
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
        const int64_t end = ist.expected_ts != AV_NOPTS_VALUE
            ? ist.expected_ts + InputOffset(run, ist.file_no) - run.files[static_cast<size_t>(ist.file_no)].decoded_start
            : 0;
        for (OutputStreamState& ost : run.outputs) {
            if (ost.source_no != inputIndex || !ost.needs_encoding)
                continue;
            if (dec->codec_type == AVMEDIA_TYPE_VIDEO)
                FinishVideoFrames(run, ost, end / 1e6);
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
        int64_t dts = toMicroseconds(pkt->dts, tb) + file.ts_correction;
        if (ist.next_packet_dts != AV_NOPTS_VALUE) {
            // Backwards is measured from the last packet itself: a stream whose packets claim
            // too long a duration must not look as if it stepped back.
            const int64_t delta = dts - ist.next_packet_dts;
            if (delta > kForwardJumpLimit || dts < ist.last_packet_dts - kBackwardJumpLimit) {
                file.ts_correction -= delta;
                dts -= delta;
                if (o.verbose > 2)
                    std::fprintf(stderr, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64 "\n", delta,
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

int frameLimit(const EngineOptions& o, const OutputStreamState& ost)
{
    switch (ost.stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return o.max_frames_video;
    case AVMEDIA_TYPE_AUDIO: return o.max_frames_audio;
    default: return o.max_frames_data;
    }
}

void mainLoop(TranscodeRun& run)
{
    EngineOptions& o = run.conv.options;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return;
    while (!run.conv.stop.Flag()) {
        // Read from the file whose output lags most.
        int chosen = -1;
        double smallest = 1e100;
        bool limitReached = false;
        for (const OutputStreamState& ost : run.outputs) {
            const double t = OutputTime(ost);
            const int file = run.inputs[static_cast<size_t>(ost.source_no)].file_no;
            if (!run.files[static_cast<size_t>(file)].at_end && t < smallest) {
                smallest = t;
                chosen = file;
            }
            if (ost.frames_out >= frameLimit(o, ost))
                limitReached = true;
        }
        if (limitReached || chosen < 0)
            break;
        if (o.recording_time > 0 && smallest >= o.recording_time / 1000000.0)
            break;
        if (o.limit_filesize && !run.output_files.empty() && run.output_files[0]->pb &&
            avio_tell(run.output_files[0]->pb) > static_cast<int64_t>(o.limit_filesize) * 1024)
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
                        std::fprintf(stderr, "A>Error while decoding stream #%d.%d\n", ist.file_no, ist.stream_no);
                    av_packet_unref(pkt.get());
                    continue;
                }
            }
        }
        av_packet_unref(pkt.get());
        ReportProgress(run, false);
        run.conv.PumpHostMessages();
        if (run.write_failed || run.aborted)
            break;
    }
}

// Encoders are closed when the run ends; the first-pass statistics they read go with the run.
void closeEncoders(TranscodeRun& run)
{
    for (OutputStreamState& ost : run.outputs) {
        if (ost.setup && ost.setup->enc) {
            ost.setup->enc->stats_in = nullptr;
            ost.setup->enc.reset();
        }
        ost.enc = nullptr;
    }
}

// Ends every output after the loop with its trailer, when every output of the run was written
// whole so far. False when the run failed.
bool writeTrailers(TranscodeRun& run)
{
    bool whole = !run.write_failed && !run.aborted;
    for (size_t f = 0; whole && f < run.output_files.size(); ++f) {
        if (run.packets_written[f] == 0) {
            std::fprintf(stderr, "A>%s: nothing was converted\n", OutputDetails(run.conv, static_cast<int>(f)).name.c_str());
            whole = false;
        }
    }
    for (size_t f = 0; whole && f < run.output_files.size(); ++f) {
        const int rc = av_write_trailer(run.output_files[f]);
        if (rc < 0) {
            AVIOContext* pb = run.output_files[f]->pb;
            ReportWriteError(run.conv, static_cast<int>(f), pb && pb->error < 0 ? pb->error : rc);
            whole = false;
        }
    }
    if (!whole && run.write_failed)
        std::fprintf(stderr, "A>Error while writing the output file\n");
    return whole;
}

// Closes every output's file; when the run was whole so far and every file closed cleanly, the
// outputs take their final names (otherwise their staged files go with the run). False when the
// run failed.
bool closeOutputs(TranscodeRun& run, bool whole)
{
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        const int rc = CloseOutputStream(run.conv, static_cast<int>(f));
        if (rc < 0 && whole) {
            ReportWriteError(run.conv, static_cast<int>(f), rc);
            whole = false;
        }
    }
    whole = whole && LabelPhoneFiles(run);
    for (size_t f = 0; whole && f < run.output_files.size(); ++f)
        if (CommitOutput(run.conv, static_cast<int>(f), run.conv.stop.Flag() != 0) < 0)
            whole = false;
    return whole;
}

}  // namespace

int ConvertFiles(Conversion& c)
{
    c.stop.Clear();
    c.dup_count = c.drop_count = 0;
    TranscodeRun run(c);
    run.packet.reset(av_packet_alloc());
    struct EncoderCloser {
        TranscodeRun& run;
        ~EncoderCloser() { closeEncoders(run); }
    } closer{run};
    if (!run.packet || !buildTables(run) || !mapStreams(run) || !prepareOutputs(run) || !openCodecs(run))
        return -1;
    initTimestamps(run);
    if (!copyMetaData(run) || !OpenOutputStreams(c) || !writeHeaders(run))
        return -1;

    mainLoop(run);

    for (size_t i = 0; i < run.inputs.size(); ++i)
        if (run.inputs[i].needs_decoding)
            DecodeAndDispatch(run, static_cast<int>(i), nullptr);
    const bool trailersWritten = writeTrailers(run);
    ReportProgress(run, true);  // while the files are open: the report gives their sizes
    FlushVideoStats(c);
    return closeOutputs(run, trailersWritten) ? 0 : -1;
}

int RunTranscode(Conversion& c) { return ConvertFiles(c); }

void CloseEngineFiles(Conversion& c)
{
    CloseOutputFiles(c);
    CloseInputFiles(c);
}

}  // namespace velmora
