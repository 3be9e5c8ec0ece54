// The start of a conversion: the stream tables, which input stream feeds which output, the
// decoders and encoders, the timestamps' starting points, metadata and the output headers.
#include "engine/transcode/transcode_stages.h"

#include "base/display_rotation.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/transcode/phone_labelling.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/transcode/progress_report.h"
#include "engine/transcode/audio_path.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/encoder_output.h"
#include "engine/transcode/input_file.h"
#include "engine/transcode/loudness_setup.h"
#include "engine/transcode/pass_statistics.h"
#include "engine/transcode/stream_time.h"
#include "engine/transcode/transcode_loop.h"
#include "engine/transcode/video_path.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/dict.h>
#include <libavutil/time.h>
}

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {

// Flattens the streams of the input files into run.inputs in file order, so one index names a
// stream across files. Two inputs with 2 and 3 streams get first_stream_index 0 and 2, and stream
// 1 of file 1 is run.inputs[3]. The AVStream and AVFormatContext pointers stored here are borrowed
// from the options' files, which must outlive the run's tables.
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
        // The base stays 0 when timestamps are to be copied or the container gives no start time,
        // because AV_NOPTS_VALUE is a huge negative number that must not enter any arithmetic.
        file.ts_base = (!o.copy_ts && ic->start_time != AV_NOPTS_VALUE) ? ic->start_time : 0;
        const InputFileDetails& details = InputDetails(run.conv, static_cast<int>(f));
        // An explicit start time takes precedence; the file's own seek offset counts only when
        // that option is 0.
        file.decoded_start = o.start_time != 0 ? o.start_time : details.seek_offset;
        first += file.stream_count;
        run.files.push_back(file);
        for (unsigned s = 0; s < ic->nb_streams; ++s) {
            InputStreamState ist;
            ist.file_no = static_cast<int>(f);
            ist.stream_no = static_cast<int>(s);
            ist.stream = ic->streams[s];
            ist.rotation = DisplayRotation(ist.stream);
            // The settings list may be shorter than the file's stream list, so the index is
            // checked before it is used.
            if (s < details.streams.size() && details.streams[s].rate_emu) {
                ist.emu_clock_start = av_gettime_relative();
                ist.emu_frames = 0;
            }
            run.inputs.push_back(std::move(ist));
        }
    }
    for (size_t f = 0; f < o.output_files.size(); ++f)
        run.output_files.push_back(o.output_files[f].get());
    // One counter per output file, sized here because the number of output files is known only
    // now.
    run.packets_written.assign(run.output_files.size(), 0);
    return true;
}

// Checks the maps before mapStreams uses their numbers as unchecked indices. Mapping is all or
// nothing: either there are no maps, or exactly one for each output stream. With three output
// streams, two maps are refused.
bool checkMaps(const TranscodeRun& run, size_t outputCount)
{
    const EngineOptions& o = run.conv.options;
    if (o.stream_maps.empty())
        return true;
    if (o.stream_maps.size() != outputCount) {
        run.conv.log.Log(nullptr, kLogError, "Number of stream maps must match number of output streams\n");
        return false;
    }
    for (const StreamMap& m : o.stream_maps) {
        if (m.file_index < 0 || m.file_index >= static_cast<int>(run.files.size()) || m.stream_index < 0 ||
            m.stream_index >= run.files[m.file_index].stream_count) {
            run.conv.log.Log(nullptr, kLogError, "Could not find input stream #%d.%d\n", m.file_index, m.stream_index);
            return false;
        }
    }
    return true;
}

// Gives each output stream its input stream, by explicit map or by media type, and adds it to
// run.outputs. It needs the file and input tables from buildTables, and the later stages find the
// input again through source_no.
bool mapStreams(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    // Counted over all output files, since the maps form one list that runs on from one file to
    // the next.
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
            // Points into details.streams, so that vector must not grow or shrink while
            // run.outputs is in use.
            ost.setup = &setup;
            ost.enc = setup.enc.get();
            int source = -1;
            if (!o.stream_maps.empty()) {
                // The map's position is the output's overall index, not its number within the
                // file. If the first file has two streams, the first stream of the second file
                // uses map 2.
                const StreamMap& m = o.stream_maps[static_cast<size_t>(index)];
                source = run.files[m.file_index].first_stream_index + m.stream_index;
                if (run.inputs[source].stream->codecpar->codec_type != setup.type) {
                    run.conv.log.Log(nullptr, kLogError, "Codec type mismatch for mapping #%d.%d -> #%d.%d\n", m.file_index,
                        m.stream_index, ost.file_no, ost.stream_no);
                    return false;
                }
            } else {
                // First choice: the earliest input stream of the right type that no output has
                // taken yet.
                for (size_t j = 0; j < run.inputs.size() && source < 0; ++j)
                    if (run.inputs[j].unclaimed && run.inputs[j].stream->codecpar->codec_type == setup.type)
                        source = static_cast<int>(j);
                // When all streams of the type are taken, the last one is shared. With inputs
                // video 0, audio 1 and audio 2, three audio outputs get sources 1, 2 and 2 again.
                // The j-- in the condition lets the unsigned index reach 0 without wrapping inside
                // the body.
                for (size_t j = run.inputs.size(); j-- > 0 && source < 0;)
                    if (run.inputs[j].stream->codecpar->codec_type == setup.type)
                        source = static_cast<int>(j);
                if (source < 0) {
                    run.conv.log.Log(nullptr, kLogError, "Could not find input stream matching output stream #%d.%d\n", ost.file_no,
                        ost.stream_no);
                    return false;
                }
            }
            // Mapped streams are marked too, but a mark does not stop a later output from sharing
            // the stream.
            run.inputs[source].unclaimed = false;
            ost.source_no = source;
            run.outputs.push_back(std::move(ost));
        }
    }
    return true;
}

// Makes the decoder context and its frame once per input stream. Several encoded outputs may share
// one input, so a second call finds the context and returns at once. The codec itself is opened
// later, in openCodecs.
bool allocateDecoder(Conversion& c, InputStreamState& ist)
{
    if (ist.decoder)
        return true;
    ist.decoder.reset(avcodec_alloc_context3(nullptr));
    c.log.Claim(ist.decoder.get());
    ist.decoded.reset(av_frame_alloc());
    if (!ist.decoder || !ist.decoded)
        return false;
    // Takes size, format and extradata from the container's parameters, which the decoder needs
    // before it is opened.
    return avcodec_parameters_to_context(ist.decoder.get(), ist.stream->codecpar) >= 0;
}

// Sets up an output whose packets pass through without decoding or encoding, so the output stream
// must be described entirely from the input stream.
void prepareCopy(OutputStreamState& ost, InputStreamState& ist)
{
    AVCodecParameters* out = ost.stream->codecpar;
    const AVCodecParameters* in = ist.stream->codecpar;
    // Saved first because avcodec_parameters_copy overwrites every field of the output, the tag
    // included. A tag already set on the output wins over the input's.
    const uint32_t tag = out->codec_tag;
    avcodec_parameters_copy(out, in);
    out->codec_tag = tag;
    if (!tag) {
        // Keep the input's tag only where the output container knows it for this codec.
        const AVOutputFormat* fmt = ost.file->oformat;
        unsigned int known = 0;
        // The input's tag is kept in three cases: the container has no tag table, its table maps
        // that tag to this same codec, or it lists no tag for the codec at all. Otherwise the tag
        // becomes 0, which leaves the choice to the muxer.
        if (!fmt->codec_tag || (av_codec_get_id(fmt->codec_tag, in->codec_tag) == in->codec_id) ||
            !av_codec_get_tag2(fmt->codec_tag, in->codec_id, &known))
            out->codec_tag = in->codec_tag;
        else
            out->codec_tag = 0;
    }
    // Only a request: avformat_write_header may choose another time base, so code that runs after
    // the headers must read it from the stream again.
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

// Connects an encoder with its two-pass statistics. This must happen before avcodec_open2, because
// encoders read their statistics settings while they are being opened. Encoders with neither pass
// flag need nothing.
bool openPassLog(const Conversion& c, OutputStreamState& ost)
{
    const EngineOptions& o = c.options;
    AVCodecContext* enc = ost.enc;
    if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return true;
    char name[1024];
    // The overall output index keeps the logs of several streams apart: without a name of its own,
    // output stream 1 uses "ffmpeg2pass-1.log". Both passes must therefore order their outputs
    // alike to find the same log.
    std::snprintf(name, sizeof name, "%s-%d.log",
        o.pass_logfilename.empty() ? "ffmpeg2pass" : o.pass_logfilename.c_str(), ost.index);
    if (ost.setup->codec && std::strcmp(ost.setup->codec->name, "libx264") == 0) {
        // x264 writes and reads its statistics itself, under the same name.
        if ((enc->flags & AV_CODEC_FLAG_PASS2) && !FilePtr(std::fopen(name, "r"))) {
            c.log.Log(nullptr, kLogInfo, "%s: %s\n", name, std::strerror(errno));
            return false;
        }
        // av_opt_set stores its own copy of the string, so the local buffer may go out of scope.
        av_opt_set(enc->priv_data, "stats", name, 0);
        return true;
    }
    // Tested before the second pass, so an encoder with both flags set writes a log here and reads
    // none.
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        ost.coded.pass_log_file.reset(std::fopen(name, "w"));
        if (!ost.coded.pass_log_file) {
            c.log.Log(nullptr, kLogInfo, "%s: %s\n", name, std::strerror(errno));
            return false;
        }
        return true;
    }
    FilePtr f(std::fopen(name, "r"));
    if (!f) {
        c.log.Log(nullptr, kLogInfo, "%s: %s\n", name, std::strerror(errno));
        return false;
    }
    std::fseek(f.get(), 0, SEEK_END);
    const long size = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_SET);
    // One byte more than the file, for the terminator. If ftell fails with -1 the size counts as 0
    // and the buffer holds an empty string.
    ost.coded.stats_in.reset(static_cast<char*>(av_malloc(static_cast<size_t>(std::max(size, 0L)) + 1)));
    if (!ost.coded.stats_in) {
        c.log.Log(nullptr, kLogError, "Could not allocate log buffer\n");
        return false;
    }
    const size_t got = size > 0 ? std::fread(ost.coded.stats_in.get(), 1, static_cast<size_t>(size), f.get()) : 0;
    // Terminated after the bytes really read, which may be fewer than the size when the read comes
    // up short.
    ost.coded.stats_in.get()[got] = '\0';
    // Checked before any output is written, so a bit rate the second pass cannot reach ends the
    // run here with a clear message.
    if (UsesMpegRateControl(ost.setup->codec) && !SecondPassReachesRate(ost.coded.stats_in.get(), enc)) {
        c.log.Log(nullptr, kLogError, "%s: %d kbit/s is too low for this video even at the coarsest quantiser\n", name,
            static_cast<int>(enc->bit_rate / 1000));
        return false;
    }
    // The encoder only borrows this text. ost.coded owns the buffer and must keep it for as long
    // as the encoder uses it.
    enc->stats_in = ost.coded.stats_in.get();
    return true;
}

// Sorts the outputs into copied and encoded ones. The needs_decoding and needs_encoding flags set
// here decide which codecs openCodecs opens, so a copied stream never opens a codec on its own
// account.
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
        // Set on the input, not the output: one encoded output is enough to have the stream
        // decoded, even if another output copies it.
        ist.needs_decoding = true;
        ost.needs_encoding = true;
        if (ost.setup->type == AVMEDIA_TYPE_AUDIO) {
            if (!PrepareAudioOutput(run.conv.options, ost, ist)) {
                run.conv.log.Log(nullptr, kLogInfo, "Can't resample.  Aborting.\n");
                return false;
            }
        } else if (!PrepareVideoOutput(run.conv, ost, ist.stream->codecpar->width, ist.stream->codecpar->height,
                       ist.stream->codecpar->format)) {
            return false;
        }
        if (!openPassLog(run.conv, ost))
            return false;
    }
    return true;
}

// Opens the encoders first and then the decoders. A failure returns at once and leaves the codecs
// opened so far to their owners.
bool openCodecs(TranscodeRun& run)
{
    EngineOptions& o = run.conv.options;
    for (OutputStreamState& ost : run.outputs) {
        if (!ost.needs_encoding)
            continue;
        if (!ost.setup->codec) {
            run.conv.log.Log(nullptr, kLogError, "Unsupported codec for output stream #%d.%d\n", ost.file_no, ost.stream_no);
            return false;
        }
        if (avcodec_open2(ost.enc, ost.setup->codec, nullptr) < 0) {
            run.conv.log.Log(nullptr, kLogError,
                "Error while opening codec for output stream #%d.%d - maybe incorrect parameters such as "
                "bit_rate, rate, width or height\n",
                ost.file_no, ost.stream_no);
            return false;
        }
        // Read after opening, since that is when an encoder produces its extradata.
        o.header_bytes += ost.enc->extradata_size;
        AVCodecParameters* par = ost.stream->codecpar;
        // Must follow avcodec_open2, so that the muxer gets the extradata and the values the
        // encoder settled on. The overrides for codec id and bit rate come after it because this
        // call rewrites both fields.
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
    // Walks the inputs rather than the outputs, so a decoder shared by several outputs is opened
    // once.
    for (size_t i = 0; i < run.inputs.size(); ++i) {
        InputStreamState& ist = run.inputs[i];
        if (!ist.needs_decoding)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(ist.stream->codecpar->codec_id);
        if (!decoder) {
            run.conv.log.Log(nullptr, kLogError, "Unsupported codec (id=%d) for input stream #%d.%d\n",
                static_cast<int>(ist.stream->codecpar->codec_id), ist.file_no, ist.stream_no);
            return false;
        }
        AVCodecContext* dec = ist.decoder.get();
        const InputFileDetails& details = InputDetails(run.conv, ist.file_no);
        // A stream beyond the settings list gets default settings instead of an out-of-range read.
        const InputStreamSettings settings = static_cast<size_t>(ist.stream_no) < details.streams.size()
            ? details.streams[static_cast<size_t>(ist.stream_no)]
            : InputStreamSettings{};
        dec->pkt_timebase = ist.stream->time_base;
        // Frame and slice threads give the same pictures as one thread, only sooner.
        const long long pixels = ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            ? static_cast<long long>(ist.stream->codecpar->width) * ist.stream->codecpar->height
            : 0;
        // A thread count set for the stream wins; otherwise the picture size guides the choice. A
        // 1920x1080 stream passes 2073600 pixels, and audio passes 0. Both thread fields must be
        // set before the decoder is opened.
        dec->thread_count = settings.thread_count > 0 ? settings.thread_count : DecoderThreads(run.conv, pixels);
        dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        dec->workaround_bugs = settings.workaround_bugs;
        dec->error_concealment = settings.error_concealment;
        dec->idct_algo = settings.idct_algo;
        dec->debug = settings.debug;
        // Held to what the decoder supports: a request for 3 with a decoder maximum of 2 gives 2.
        // A decoder without reduced-size decoding is left at full size.
        if (settings.lowres > 0 && decoder->max_lowres > 0)
            dec->lowres = std::min(settings.lowres, static_cast<int>(decoder->max_lowres));
        if (settings.bitexact)
            dec->flags |= AV_CODEC_FLAG_BITEXACT;
        if (avcodec_open2(dec, decoder, nullptr) < 0) {
            run.conv.log.Log(nullptr, kLogError, "Error while opening codec for input stream #%d.%d\n", ist.file_no, ist.stream_no);
            return false;
        }
    }
    return true;
}

// "-burnsubs": a drawer for each encoded video stream. Subtitles that cannot be drawn never fail
// the run: it goes on without them and says why.
void setUpSubtitles(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    if (o.burn_subtitles.empty())
        return;
    SubtitleSource source = ParseSubtitleSource(o.burn_subtitles);
    // The parsed number refers to an input of this run, and a negative one means a separate file,
    // so only the upper end needs a check.
    if (source.input >= static_cast<int>(o.input_files.size())) {
        run.conv.log.Log(nullptr, kLogInfo, "Subtitles not drawn: there is no input %d\n", source.input);
        return;
    }
    if (source.input >= 0)
        source.path = o.input_files[static_cast<size_t>(source.input)]->url;
    // Probed once for all outputs; the loop below reuses the result for each video stream.
    const SubtitleProbe probe = ProbeSubtitleSource(source);
    if (!probe.usable) {
        run.conv.log.Log(nullptr, kLogInfo, "Subtitles not drawn: %s\n", probe.why_not.c_str());
        return;
    }
    for (OutputStreamState& ost : run.outputs) {
        // Copied streams are passed over because there are no decoded pictures to draw on.
        if (!ost.needs_encoding || !ost.enc || ost.enc->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        // Runs after openCodecs, so the size and pixel format are those of the opened encoder.
        const SubtitleCanvas canvas{ost.enc->width, ost.enc->height, ost.enc->pix_fmt, o.pad_bottom};
        std::string whyNot;
        ost.video.subtitles = SubtitleBurner::Create(source, probe, canvas, whyNot, &run.conv.log);
        ost.video.subtitles_from_file = source.input < 0;
        if (!ost.video.subtitles)
            run.conv.log.Log(nullptr, kLogInfo, "Subtitles not drawn: %s\n", whyNot.c_str());
        else if (o.verbose >= 0)
            run.conv.log.Log(nullptr, kLogInfo, "Subtitles drawn from %s (%s%s%s)\n", o.burn_subtitles.c_str(), probe.codec.c_str(),
                probe.encoding.empty() ? "" : ", ", probe.encoding.c_str());
    }
}

// Resets each input's clock before the first packet is read. AV_NOPTS_VALUE stands for "not known
// yet" in these fields, while 0 is a real time.
void initTimestamps(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    for (InputStreamState& ist : run.inputs) {
        ist.current_ts = 0;
        const AVStream* st = ist.stream;
        // In microseconds, so streams with different time bases can be compared: a start of 3000
        // in 1/90000 units becomes 33333.
        ist.expected_ts = st->start_time != AV_NOPTS_VALUE ? ToMicroseconds(st->start_time, st->time_base) : 0;
        // After a seek, or with an offset, the first timestamp cannot be predicted.
        if (o.input_time_offsets[ist.file_no] != 0 || InputDetails(run.conv, ist.file_no).seek_target != 0)
            ist.expected_ts = AV_NOPTS_VALUE;
        // Where a stream's packets lead is learnt from its first packet, which is never a jump.
        ist.next_packet_dts = ist.last_packet_dts = AV_NOPTS_VALUE;
        ist.at_resync_point = true;
    }
}

// Copies the listed tags from input to output files as the maps ask. It must run before
// writeHeaders, since muxers write these tags with the header. Each map is checked as its turn
// comes, so maps before a bad one have already been applied when this returns false.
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
        // Keys the input lacks leave the output's value alone. Where two maps name the same
        // output, the later one replaces the tags both supply. av_dict_set copies the value, so
        // the temporary string may go.
        for (const char* key : kKeys)
            if (const AVDictionaryEntry* e = av_dict_get(in->metadata, key, nullptr, 0))
                av_dict_set(&out->metadata, key, std::string(e->value).substr(0, 511).c_str(), 0);
    }
    return true;
}

// Prints the formats and the mapping before the headers are written, so the listing is there to
// read even when a header fails.
bool writeHeaders(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        AlwaysShownMessages shown(run.conv.log);
        av_dump_format(run.output_files[f], static_cast<int>(f), run.output_files[f]->url, 1);
    }
    if (o.verbose >= 0) {
        run.conv.log.Log(nullptr, kLogInfo, "Stream mapping:\n");
        for (const OutputStreamState& ost : run.outputs) {
            const InputStreamState& ist = run.inputs[ost.source_no];
            run.conv.log.Log(nullptr, kLogInfo, "  Stream #%d.%d -> #%d.%d\n", ist.file_no, ist.stream_no, ost.file_no, ost.stream_no);
        }
    }
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        AVFormatContext* oc = run.output_files[f];
        if (avformat_write_header(oc, nullptr) < 0) {
            run.conv.log.Log(nullptr, kLogError, "Could not write header for output file #%d (incorrect codec parameters ?)\n",
                static_cast<int>(f));
            // A failed header may come from the disk rather than the parameters, so an error held
            // by the I/O context is reported as well. Muxers that do their own I/O have no such
            // context.
            if (oc->pb && oc->pb->error < 0)
                ReportWriteError(run.conv, static_cast<int>(f), oc->pb->error);
            return false;
        }
    }
    return true;
}

}  // namespace

// The order is fixed: mapping needs the tables, preparing needs each output's source, and opening
// needs the prepared settings. The first failure stops the chain. Subtitles and loudness come
// last, once the codecs are open, and neither can fail the setup here.
bool SetUpStreams(TranscodeRun& run)
{
    if (!buildTables(run) || !mapStreams(run) || !prepareOutputs(run) || !openCodecs(run))
        return false;
    setUpSubtitles(run);
    SetUpLoudness(run);
    return true;
}

// Called after SetUpStreams has filled the tables. The metadata has to be in place and the outputs
// open before the headers are written; && keeps that order and skips the rest after a failure.
bool StartOutputs(TranscodeRun& run)
{
    initTimestamps(run);
    return copyMetaData(run) && OpenOutputStreams(run.conv) && writeHeaders(run);
}

}  // namespace velmora
