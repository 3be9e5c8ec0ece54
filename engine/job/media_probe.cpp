// The front end's file probe: ConversionJob::ProbeFile and the one-line stream description.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include "base/av_handles.h"
#include "base/display_rotation.h"
#include "base/c_locale_numbers.h"
#include "engine/job/conversion_job.h"
#include "engine/transcode/local_input.h"

namespace velmora {

namespace {

// Appends to a fixed buffer, never past its end; the text stays NUL-terminated.
class TextBuffer {
public:
    // A negative size counts as 0, which makes Append write nothing.
    TextBuffer(char* text, int size) : m_text(text), m_size(size > 0 ? static_cast<size_t>(size) : 0)
    {
        if (m_size > 0)
            m_text[0] = '\0';
    }

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        const size_t used = std::strlen(m_text);
        // Needs room for one more character besides the terminator: with a size of 8, "Video: " (7
        // characters) already fills the buffer.
        if (m_size == 0 || used + 1 >= m_size)
            return;
        va_list args;
        va_start(args, format);
        // vsnprintf cuts the text at the space left and terminates it. No length is stored,
        // because the next Append finds the end again with strlen.
        std::vsnprintf(m_text + used, m_size - used, format, args);
        va_end(args);
    }

private:
    char* m_text;
    size_t m_size;
};

// A null text is copied as an empty one; a long text is cut to size - 1 characters.
void CopyTruncated(char* target, size_t size, const char* text)
{
    std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

// First codec of the registry with that id that works in the wanted direction.
const AVCodec* FirstCodecFor(AVCodecID id, bool encode)
{
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (codec->id == id && (encode ? av_codec_is_encoder(codec) : av_codec_is_decoder(codec)))
            return codec;
    }
    return nullptr;
}

void CodecNameOf(const AVCodecContext* context, bool encode, char* name, size_t size)
{
    // The sources of the name run from best to weakest: a codec of this build, a fixed name, the
    // library's descriptor, and last the raw tag or id.
    if (const AVCodec* codec = FirstCodecFor(context->codec_id, encode)) {
        CopyTruncated(name, size, codec->name);
    } else if (context->codec_id == AV_CODEC_ID_MPEG2TS) {
        CopyTruncated(name, size, "mpeg2ts");
    } else if (const AVCodecDescriptor* family = avcodec_descriptor_get(context->codec_id)) {
        // No codec of this build handles it, but the library knows its name.
        CopyTruncated(name, size, family->name);
    } else if (context->codec_type == AVMEDIA_TYPE_VIDEO) {
        const unsigned tag = context->codec_tag;
        // The tag holds its first character in the lowest byte: 0x34363248 comes out as "H264".
        std::snprintf(name, size, "%c%c%c%c", static_cast<char>(tag & 0xFF), static_cast<char>((tag >> 8) & 0xFF),
            static_cast<char>((tag >> 16) & 0xFF), static_cast<char>((tag >> 24) & 0xFF));
    } else {
        std::snprintf(name, size, "0x%04x", context->codec_tag);
    }
}

int64_t AudioBitRate(const AVCodecContext* context)
{
    // Widened to 64 bits before multiplying, so that a high sample rate with many channels cannot
    // overflow an int.
    const int64_t samplesPerSecond = static_cast<int64_t>(context->sample_rate) * context->ch_layout.nb_channels;
    switch (context->codec_id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_U16LE:
    // For these PCM formats the rate follows from the sample size: 44100 Hz in stereo gives 88200
    // * 16 = 1411200 bit/s, shown as 1411 kb/s.
    case AV_CODEC_ID_PCM_U16BE: return samplesPerSecond * 16;
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_MULAW:
    case AV_CODEC_ID_PCM_ALAW: return samplesPerSecond * 8;
    default: return context->bit_rate;
    }
}

// The average rate is used only when both its parts are positive. The fallback may still have a
// zero denominator, so callers check it before dividing.
AVRational StreamFrameRate(const AVStream* stream)
{
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        return stream->avg_frame_rate;
    return stream->r_frame_rate;
}

}  // namespace

void DescribeStream(const AVCodecContext* context, char* text, int size, bool encode)
{
    // printf takes its decimal point from the locale, and a comma locale would turn "25.00 fps"
    // into "25,00 fps".
    ScopedCLocale cLocale;
    TextBuffer out(text, size);
    // The TextBuffer above has already emptied the text, so a null context leaves an empty string
    // and not old contents.
    if (context == nullptr)
        return;

    char name[128];
    CodecNameOf(context, encode, name, sizeof name);

    int64_t bitRate = 0;
    switch (context->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
        out.Append("Video: %s%s", name, context->mb_decision != 0 ? " (hq)" : "");
        if (context->codec_id == AV_CODEC_ID_RAWVIDEO) {
            const char* pixelFormat = av_get_pix_fmt_name(context->pix_fmt);
            out.Append(", %s", pixelFormat != nullptr ? pixelFormat : "none");
        }
        if (context->width != 0) {
            const double fps = context->framerate.den != 0 ? av_q2d(context->framerate) : 0.0;
            out.Append(", %dX%d, %0.2f fps", context->width, context->height, fps);
        }
        if (encode)
            out.Append(", q=%d-%d", context->qmin, context->qmax);
        bitRate = context->bit_rate;
        break;
    }
    case AVMEDIA_TYPE_AUDIO: {
        out.Append("Audio: %s", name);
        char channels[32];
        switch (context->ch_layout.nb_channels) {
        case 1: CopyTruncated(channels, sizeof channels, "mono"); break;
        case 2: CopyTruncated(channels, sizeof channels, "stereo"); break;
        case 6: CopyTruncated(channels, sizeof channels, "5:1"); break;
        default: std::snprintf(channels, sizeof channels, "%d channels", context->ch_layout.nb_channels); break;
        }
        // The channel text is shown only together with a known sample rate.
        if (context->sample_rate != 0)
            out.Append(", %d Hz, %s", context->sample_rate, channels);
        bitRate = AudioBitRate(context);
        break;
    }
    case AVMEDIA_TYPE_DATA:
        out.Append("Data: %s", name);
        bitRate = context->bit_rate;
        break;
    // Other types, subtitles among them, end here, without pass or bit rate.
    default: out.Append("Invalid Codec type %d", static_cast<int>(context->codec_type)); return;
    }
    if (encode) {
        if (context->flags & AV_CODEC_FLAG_PASS1)
            out.Append(", pass 1");
        if (context->flags & AV_CODEC_FLAG_PASS2)
            out.Append(", pass 2");
    }
    // An unknown rate (0) is left out; others are truncated to thousands, so 1411200 gives "1411
    // kb/s" and 900 gives "0 kb/s".
    if (bitRate != 0)
        out.Append(", %d kb/s", static_cast<int>(bitRate / 1000));
}

namespace {

// Length of a file whose container states none (Flash files, for one): the longest stream that
// knows its own length, else the last packet's end found by reading the file through once.
int64_t MeasuredDuration(AVFormatContext* file)
{
    int64_t longest = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* stream = file->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
            continue;
        // Streams count in different time bases, so lengths are compared in microseconds: 90000
        // ticks of 1/90000 s become 1000000.
        const int64_t length = av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
        if (longest == AV_NOPTS_VALUE || length > longest)
            longest = length;
    }
    if (longest != AV_NOPTS_VALUE)
        return longest;

    // Reached only when no stream knows its length, as reading each packet can take long on a big
    // file. It leaves the file at its end, so packets cannot be read afterwards without seeking.
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
        return AV_NOPTS_VALUE;
    int64_t first = AV_NOPTS_VALUE;
    int64_t last = AV_NOPTS_VALUE;
    while (av_read_frame(file, packet) >= 0) {
        const AVStream* stream = file->streams[packet->stream_index];
        // Packets without a presentation time fall back to their decoding time; those with neither
        // are passed over.
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stamp != AV_NOPTS_VALUE) {
            const int64_t begin = av_rescale_q(stamp, stream->time_base, AV_TIME_BASE_Q);
            const int64_t end =
                av_rescale_q(stamp + std::max<int64_t>(packet->duration, 0), stream->time_base, AV_TIME_BASE_Q);
            // The smallest begin and largest end are kept over all streams, since packets need not
            // arrive in order of time.
            if (first == AV_NOPTS_VALUE || begin < first)
                first = begin;
            if (last == AV_NOPTS_VALUE || end > last)
                last = end;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Without any time stamp, or with a span of zero (a single packet of no duration), the length
    // stays unknown.
    if (first == AV_NOPTS_VALUE || last <= first)
        return AV_NOPTS_VALUE;
    // Subtracting the first stamp keeps the clock's offset out: packets from 0.5 s to 10.5 s give
    // 10 s.
    return last - first;
}

}  // namespace

bool ConversionJob::ProbeFile(const char* path, MediaFileInfo* info)
{
    // Each failure return comes before the first write to info, so a false result leaves the
    // record as the caller passed it.
    if (path == nullptr || info == nullptr)
        return false;
    const char* name = std::strcmp(path, "-") == 0 ? "pipe:" : path;
    if (!SpecialFileKind(name).empty())
        return false;  // a named pipe or a device would block or never end

    // Format parameters for readers that carry none themselves (raw streams, capture).
    AVDictionary* rawParameters = nullptr;
    av_dict_set(&rawParameters, "framerate", "25", 0);
    av_dict_set(&rawParameters, "sample_rate", "44100", 0);
    av_dict_set(&rawParameters, "channels", "1", 0);
    av_dict_set(&rawParameters, "standard", "ntsc", 0);
    DictionaryPtr parameters(rawParameters);

    AVFormatContext* rawContext = nullptr;
    // avformat_open_input frees the dictionary it is given and puts back one with the entries it
    // did not use. The smart pointer therefore lets go before the call and takes the new pointer
    // after it, before the failure check, so that it is freed either way.
    AVDictionary* openParameters = parameters.release();
    LimitToLocalReading(&openParameters, name);
    const int opened = avformat_open_input(&rawContext, InputUrlFor(name, nullptr).c_str(), nullptr, &openParameters);
    parameters.reset(openParameters);
    // On failure the library has already freed the context, so there is nothing to close.
    if (opened < 0)
        return false;
    InputFilePtr file(rawContext);
    if (avformat_find_stream_info(file.get(), nullptr) < 0)
        return false;

    CopyTruncated(info->filename, sizeof info->filename, name);
    CopyTruncated(info->format_name, sizeof info->format_name, file->iformat->name);
    // Some formats have no byte stream (pb is null), and avio_size is negative when the size
    // cannot be told; both give a size of 0.
    const int64_t bytes = file->pb != nullptr ? avio_size(file->pb) : 0;
    info->size = static_cast<float>(bytes > 0 ? bytes / 1024 : 0);
    // The container's own length comes first; measuring may read the whole file, so it must stay
    // after the stream analysis.
    const int64_t duration = file->duration != AV_NOPTS_VALUE ? file->duration : MeasuredDuration(file.get());
    // Library times are in microseconds: 12500000 becomes 12.5 seconds. An unknown length is
    // stored as 0.
    info->duration = duration != AV_NOPTS_VALUE ? static_cast<float>(duration * 1e-6) : 0.0f;
    info->start_time = file->start_time != AV_NOPTS_VALUE ? static_cast<float>(file->start_time * 1e-6) : 0.0f;
    info->bit_rate = static_cast<int>(file->bit_rate / 1000);
    info->stream_count = static_cast<int>(file->nb_streams);

    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* stream = file->streams[i];
        const AVCodecParameters* parametersOfStream = stream->codecpar;
        const AVRational rate = StreamFrameRate(stream);
        // Done for each video stream, so the last one decides size and frame rate. Without any,
        // these fields keep the caller's zeros.
        if (parametersOfStream->codec_type == AVMEDIA_TYPE_VIDEO) {
            // The size as the picture is shown: a phone's portrait clip is taller than wide.
            TurnedSize(DisplayRotation(stream), parametersOfStream->width, parametersOfStream->height, info->width,
                info->height);
            info->frame_rate = rate.den != 0 ? static_cast<float>(av_q2d(rate)) : 0.0f;
        }
        // stream_texts has ten entries. The loop goes on instead of ending, because a video stream
        // after the tenth still sets the size and frame rate above.
        if (i >= 10)
            continue;
        CodecContextPtr context(avcodec_alloc_context3(nullptr));
        // A stream whose context cannot be set up keeps its empty text; the probe itself still
        // succeeds.
        if (!context || avcodec_parameters_to_context(context.get(), parametersOfStream) < 0)
            continue;
        // Set after the parameters are copied, so that the text shows the same rate as
        // info->frame_rate.
        context->framerate = rate;
        DescribeStream(context.get(), info->stream_texts[i], sizeof info->stream_texts[i], false);
    }
    return true;
}

}  // namespace velmora
