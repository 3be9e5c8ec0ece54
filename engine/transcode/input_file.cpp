// Opening an input file: demuxer, stream information, start position, the decoder settings of
// each stream, and the input's own properties as the new current video and audio options.
#include "engine/transcode/input_file.h"

#include <algorithm>

#include "base/av_handles.h"
#include "base/display_rotation.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/transcode/local_input.h"
#include "base/private_temp_folder.h"
#include "engine/transcode/staged_output.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace velmora {
namespace {

// Parameters for inputs that carry no such information themselves (raw video and audio, images,
// capture devices); demuxers that know better ignore them.
AVDictionary* formatParameters(const EngineOptions& o)
{
    AVDictionary* d = nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d", o.frame_rate.num, o.frame_rate.den);
    av_dict_set(&d, "framerate", text, 0);
    av_dict_set_int(&d, "sample_rate", o.audio_sample_rate, 0);
    av_dict_set_int(&d, "channels", o.audio_channels, 0);
    int width = 0;
    int height = 0;
    if (PaddedPictureSize(o, &width, &height) && width > 0 && height > 0) {
        std::snprintf(text, sizeof text, "%dx%d", width, height);
        av_dict_set(&d, "video_size", text, 0);
    }
    if (o.frame_pix_fmt != AV_PIX_FMT_NONE)
        av_dict_set(&d, "pixel_format", av_get_pix_fmt_name(o.frame_pix_fmt), 0);
    if (!o.grab_device.empty() || !o.video_device.empty()) {
        av_dict_set(&d, "standard", o.video_standard.c_str(), 0);
        av_dict_set_int(&d, "channel", o.video_channel, 0);
    }
    return d;
}

void adoptStreamProperties(Conversion& c, AVFormatContext* ic, int fileIndex, InputFileDetails& details)
{
    EngineOptions& o = c.options;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        AVCodecParameters* par = st->codecpar;
        InputStreamSettings s;
        s.thread_count = o.thread_count > 1 ? o.thread_count : c.host.decoder_threads;
        s.workaround_bugs = o.workaround_bugs;
        s.error_concealment = o.error_concealment;
        s.idct_algo = o.idct_algo;
        s.debug = o.debug;
        s.lowres = o.lowres;
        s.bitexact = o.bitexact != 0;
        s.rate_emu = o.rate_emu != 0;
        details.streams.push_back(s);

        switch (par->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            if (par->ch_layout.nb_channels > 0)
                o.audio_channels = par->ch_layout.nb_channels;
            if (par->sample_rate > 0)
                o.audio_sample_rate = par->sample_rate;
            if (o.audio_disable)
                st->discard = AVDISCARD_ALL;
            break;
        case AVMEDIA_TYPE_VIDEO: {
            // Pictures are turned upright before anything else sees them: the size and shape
            // that the output options start from are the turned ones.
            const int turn = DisplayRotation(st);
            TurnedSize(turn, par->width, par->height, o.frame_width, o.frame_height);
            const AVRational sar = av_guess_sample_aspect_ratio(ic, st, nullptr);
            o.frame_aspect_ratio = (sar.num > 0 && par->height > 0 && par->width > 0)
                ? static_cast<float>(av_q2d(sar) * par->width / par->height)
                : 0.0f;
            o.source_pixel_aspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 0;
            if (o.frame_aspect_ratio > 0 && (turn == 90 || turn == 270)) {
                o.frame_aspect_ratio = 1.0f / o.frame_aspect_ratio;
                o.source_pixel_aspect = 1 / o.source_pixel_aspect;
            }
            o.frame_pix_fmt = static_cast<AVPixelFormat>(par->format);
            const AVRational real = st->r_frame_rate;
            const AVRational average = st->avg_frame_rate;
            if (real.num > 0 && real.den > 0) {
                if (average.num > 0 && average.den > 0 && av_cmp_q(real, average) != 0 && o.verbose >= 0)
                    c.log.Log(nullptr, kLogInfo,
                        "\nSeems that stream %d comes from film source: %2.2f (%d/%d) -> %2.2f (%d/%d)\n",
                        static_cast<int>(i), av_q2d(average), average.num, average.den, av_q2d(real), real.num,
                        real.den);
                o.frame_rate = real;
            } else if (average.num > 0 && average.den > 0) {
                o.frame_rate = average;
            }
            if (o.video_disable)
                st->discard = AVDISCARD_ALL;
            break;
        }
        default: break;  // data and other streams are left alone
        }
    }
    (void)fileIndex;
}

// Where a seek to `at` (µs, file clock) lands, seen from the packets that follow it: true when
// every audio and video stream can be decoded from there to `target` - its first packet (for
// video, its first key frame) is at or before the target. Reads until each stream has answered
// or the packets are well past the target (a stream with nothing near the target loses nothing).
bool landsBefore(AVFormatContext* ic, int64_t target)
{
    constexpr int64_t kLookAhead = 5 * AV_TIME_BASE;
    std::vector<int> verdict(ic->nb_streams, 1);  // 1: still open, 0: fine, -1: starts too late
    int open = 0;                                 // streams still to answer
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVMediaType type = ic->streams[i]->codecpar->codec_type;
        const bool used = (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) &&
            ic->streams[i]->discard < AVDISCARD_ALL && !(ic->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC);
        verdict[i] = used ? 1 : 0;
        open += used ? 1 : 0;
    }
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return false;
    bool fine = true;
    while (open > 0 && av_read_frame(ic, pkt.get()) >= 0) {
        const unsigned s = static_cast<unsigned>(pkt->stream_index);
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (s < ic->nb_streams && verdict[s] == 1 && ts != AV_NOPTS_VALUE) {
            const AVStream* st = ic->streams[s];
            const int64_t at = av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q);
            const bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            if (at > target) {
                verdict[s] = -1;  // this stream's first usable data comes after the target
                --open;
                fine = false;
            } else if (!video || (pkt->flags & AV_PKT_FLAG_KEY)) {
                verdict[s] = 0;
                --open;
            }
        }
        const bool pastTarget = pkt->dts != AV_NOPTS_VALUE && s < ic->nb_streams &&
            av_rescale_q(pkt->dts, ic->streams[s]->time_base, AV_TIME_BASE_Q) > target + kLookAhead;
        av_packet_unref(pkt.get());
        if (!fine || pastTarget)
            break;
    }
    return fine;
}

// Whether the clock of a file whose timestamps may jump (MPEG program and transport streams) runs
// straight from its start to `target` (µs, file clock): no stream's packets step back, or jump
// forwards by more than the transcode loop keeps as a gap. Only then does a time of the content
// have one place in the file that a seek by timestamp can find. Reads packets only, from the
// start; leaves the file anywhere.
bool clockRunsStraightTo(AVFormatContext* ic, int64_t target)
{
    constexpr int64_t kForwardJump = 10 * AV_TIME_BASE;
    constexpr int64_t kBackwardJump = AV_TIME_BASE / 10;
    if (av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return false;
    std::vector<int64_t> last(ic->nb_streams, AV_NOPTS_VALUE);
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return false;
    bool straight = true;
    while (straight && av_read_frame(ic, pkt.get()) >= 0) {
        const unsigned s = static_cast<unsigned>(pkt->stream_index);
        if (s < ic->nb_streams && pkt->dts != AV_NOPTS_VALUE) {
            const int64_t dts = av_rescale_q(pkt->dts, ic->streams[s]->time_base, AV_TIME_BASE_Q);
            if (last[s] != AV_NOPTS_VALUE && (dts < last[s] - kBackwardJump || dts > last[s] + kForwardJump))
                straight = false;
            last[s] = dts;
            if (dts > target + kForwardJump) {
                av_packet_unref(pkt.get());
                break;
            }
        }
        av_packet_unref(pkt.get());
    }
    return straight;
}

// Positions the file so that decoding can start at or before `target` (µs, file clock) for every
// stream; the loop drops what precedes the target. Containers with a trusted index (key frames
// known) land right at once; MPEG program and transport streams seek by searching timestamps and
// can land after the last key frame, or after the sound: then the seek goes further back, in
// growing steps, in the end to the start of the file. Returns the seek's result.
int SeekToDecodableStart(AVFormatContext* ic, int64_t target)
{
    static const int64_t kMarginsMs[] = {0, 500, 1000, 2000, 5000, 10000, 30000, 60000};
    const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    int rc = -1;
    // A clock that jumps before the target gives the target's time to more than one place, or to
    // none: then the content is read from the start, where the loop follows the jumps.
    const bool fromStart = (ic->iformat->flags & AVFMT_TS_DISCONT) && !clockRunsStraightTo(ic, target);
    for (int64_t marginMs : kMarginsMs) {
        if (fromStart)
            break;
        const int64_t at = target - marginMs * 1000;
        if (at <= fileStart)
            break;
        rc = av_seek_frame(ic, -1, at, AVSEEK_FLAG_BACKWARD);
        if (rc < 0)
            return rc;  // the container cannot seek at all
        if (landsBefore(ic, target))
            return av_seek_frame(ic, -1, at, AVSEEK_FLAG_BACKWARD);
    }
    // Nothing nearer will do: from the start of the file.
    rc = av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE);
    if (rc < 0)
        rc = av_seek_frame(ic, -1, fileStart, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        rc = avformat_seek_file(ic, -1, INT64_MIN, fileStart, fileStart, 0);
    return rc;
}

// Opens the demuxer with the forced format and the format parameters of the current options.
// Local files are read through the file protocol only, whatever their name looks like.
InputFilePtr openDemuxer(Conversion& c, const std::string& name, int& rc)
{
    const EngineOptions& o = c.options;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        rc = AVERROR(ENOMEM);
        return nullptr;
    }
    c.log.Claim(raw);
    // With a forced format the input is raw data: the forced codecs say how to decode it.
    if (o.file_iformat) {
        if (o.pgmyuv)
            raw->video_codec_id = AV_CODEC_ID_PGMYUV;
        else if (o.video_codec_id != AV_CODEC_ID_NONE)
            raw->video_codec_id = o.video_codec_id;
        if (o.audio_codec_id != AV_CODEC_ID_NONE)
            raw->audio_codec_id = o.audio_codec_id;
    }
    AVDictionary* params = formatParameters(o);
    LimitToLocalReading(&params, name);
    rc = avformat_open_input(&raw, InputUrlFor(name, o.file_iformat).c_str(), o.file_iformat, &params);
    av_dict_free(&params);
    if (rc < 0)
        return nullptr;  // avformat_open_input freed the context
    return InputFilePtr(raw);
}

}  // namespace

std::string SourceScriptFileName(int slot)
{
    return slot <= 0 ? std::string("vlmpsp.avs") : "vlmpsp-" + std::to_string(slot) + ".avs";
}

bool IsSourceScriptFileName(const std::string& fileName)
{
    if (fileName == "vlmpsp.avs")
        return true;
    const std::string head = "vlmpsp-", tail = ".avs";
    if (fileName.size() <= head.size() + tail.size() || fileName.compare(0, head.size(), head) != 0 ||
        fileName.compare(fileName.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = fileName.substr(head.size(), fileName.size() - head.size() - tail.size());
    return digits.size() <= 9 && digits[0] != '0' &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ResolveSourceScript(const std::string& name)
{
    namespace fs = std::filesystem;
    constexpr std::uintmax_t kLargestScript = 4096;
    // Only the script the conversion front end writes stands for another file: its own name in
    // this process's private folder. Any other text is an input like every other.
    const std::string fileName = fs::path(name).filename().string();
    if (!IsSourceScriptFileName(fileName))
        return name;
    const std::string folder = PrivateTempFolder();
    if (folder.empty() || !SameFile(name, folder + fileName))
        return name;
    std::error_code ec;
    if (!fs::is_regular_file(name, ec))
        return name;
    const std::uintmax_t size = fs::file_size(name, ec);
    if (ec || size == 0 || size > kLargestScript)
        return name;
    // The script holds the path byte for byte: a file name may hold any byte but NUL and "/"
    // (line breaks included), so nothing is trimmed.
    std::ifstream in(name, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.empty() || content.find('\0') != std::string::npos)
        return name;
    if (content == name || !fs::is_regular_file(content, ec))
        return name;
    return content;
}

const InputFileDetails& InputDetails(const Conversion& c, int index)
{
    return c.input_details.at(static_cast<size_t>(index));
}

int InputFileCount(const Conversion& c) { return static_cast<int>(c.options.input_files.size()); }

void InputKindsPresent(const Conversion& c, bool& anyVideo, bool& anyAudio)
{
    anyVideo = anyAudio = false;
    for (const auto& ic : c.options.input_files)
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            const AVMediaType type = ic->streams[i]->codecpar->codec_type;
            anyVideo = anyVideo || type == AVMEDIA_TYPE_VIDEO;
            anyAudio = anyAudio || type == AVMEDIA_TYPE_AUDIO;
        }
}

void CloseInputFiles(Conversion& c)
{
    c.options.input_files.clear();
    c.options.input_time_offsets.clear();
    c.input_details.clear();
}

void OpenInputFile(Conversion& c, const char* filename)
{
    EngineOptions& o = c.options;
    std::string name = filename ? filename : "";
    if (name == "-")
        name = "pipe:";
    if (name.rfind("pipe:", 0) == 0 || name == "/dev/stdin")
        o.using_stdin = true;
    else
        name = ResolveSourceScript(name);

    // Per-input options apply to this input only, whatever happens to it.
    struct ClearPerInputOptions {
        EngineOptions& o;
        ~ClearPerInputOptions()
        {
            o.file_iformat = nullptr;
            o.file_oformat = nullptr;
            o.image_format.clear();
            o.pgmyuv = false;
            o.grab_device.clear();
            o.video_device.clear();
            o.video_channel = 0;
            o.rate_emu = 0;
        }
    } clearAfterwards{o};

    if (o.input_files.size() >= static_cast<size_t>(kMaxEngineFiles)) {
        c.log.Log(nullptr, kLogError, "%s: too many input files (at most %d)\n", name.c_str(), kMaxEngineFiles);
        return;
    }

    // A capture device is opened by its reader; any other name must be a file.
    const bool capture = o.file_iformat != nullptr && (o.file_iformat->flags & AVFMT_NOFILE);
    if (const std::string kind = capture ? std::string() : SpecialFileKind(name); !kind.empty()) {
        c.log.Log(nullptr, kLogError, "%s: %s, not a file; only files are converted\n", name.c_str(), kind.c_str());
        return;
    }
    int rc = 0;
    InputFilePtr ic = openDemuxer(c, name, rc);
    if (!ic) {
        if (const AVInputFormat* reader = RefusedReferenceReader(name, o.file_iformat))
            c.log.Log(nullptr, kLogError, "%s: a playlist or reference list (%s); only media files are read\n", name.c_str(),
                reader->name);
        else
            PrintOpenError(c.log, name.c_str(), OpenErrorCodeFromLibrary(rc));
        return;
    }
    rc = avformat_find_stream_info(ic.get(), nullptr);
    if (rc < 0 && o.verbose >= 0) {
        c.log.Log(nullptr, kLogError, "%s: could not find codec parameters\n", name.c_str());
        return;
    }

    InputFileDetails details;
    details.name = name;
    details.local_path = LocalPathOf(name);
    // The start offset counts from the first picture or sound, whatever the file's clock says there.
    int64_t target = o.start_time;
    if (ic->start_time != AV_NOPTS_VALUE)
        target += ic->start_time;
    if (o.start_time != 0) {
        rc = SeekToDecodableStart(ic.get(), target);
        if (rc < 0) {
            c.log.Log(nullptr, kLogError, "%s: could not seek to position %0.3f\n", name.c_str(), target / 1000000.0);
            // A failed seek may have read its way through the file: start again from the top.
            InputFilePtr again = openDemuxer(c, name, rc);
            if (again && avformat_find_stream_info(again.get(), nullptr) >= 0 && again->nb_streams == ic->nb_streams)
                ic = std::move(again);
        } else {
            details.seek_target = target;
            details.seek_offset = o.start_time;
        }
    }
    o.start_time = 0;

    const int index = static_cast<int>(o.input_files.size());
    adoptStreamProperties(c, ic.get(), index, details);

    if (o.verbose >= 0) {
        AlwaysShownMessages shown(c.log);
        av_dump_format(ic.get(), index, name.c_str(), 0);
    }
    o.input_files.push_back(std::move(ic));
    o.input_time_offsets.push_back(o.input_ts_offset);
    c.input_details.push_back(std::move(details));
}

}  // namespace velmora
