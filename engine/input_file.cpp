// Opening an input file: demuxer, stream information, start position, the decoder settings of
// each stream, and the input's own properties as the new current video and audio options.
#include "engine/input_file.h"

#include "engine/engine_diagnostics.h"
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/local_input.h"
#include "base/private_temp_folder.h"
#include "engine/staged_output.h"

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

// One entry for each open input, at the same index as in Options().input_files.
std::vector<InputFileDetails> g_inputDetails;

// Keeps the side table in step with the option state, which a reset may have emptied.
void syncDetails()
{
    const size_t open = Options().input_files.size();
    // Only shrinks. Left in place, entries of an earlier state would push the next input's details
    // to a higher index than the input itself.
    if (g_inputDetails.size() > open)
        g_inputDetails.resize(open);
}

// Parameters for inputs that carry no such information themselves (raw video and audio, images,
// capture devices); demuxers that know better ignore them.
AVDictionary* formatParameters(const EngineOptions& o)
{
    // The caller frees the dictionary. The frame rate goes in as a fraction, such as "30000/1001",
    // so nothing is rounded.
    AVDictionary* d = nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d", o.frame_rate.num, o.frame_rate.den);
    av_dict_set(&d, "framerate", text, 0);
    av_dict_set_int(&d, "sample_rate", o.audio_sample_rate, 0);
    av_dict_set_int(&d, "channels", o.audio_channels, 0);
    int width = 0;
    int height = 0;
    // PaddedPictureSize accepts zero sides, so they are ruled out here. 320x240 with 8 lines of
    // padding above and below gives "320x256".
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

// Adds one settings entry per stream, in stream order, and writes what the streams report into the
// shared options. Later streams replace the values of earlier ones: of two video streams, the
// second one's size remains. A disabled stream still sets these options; only its packets are
// discarded.
void adoptStreamProperties(AVFormatContext* ic, int fileIndex, InputFileDetails& details)
{
    EngineOptions& o = Options();
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        AVCodecParameters* par = st->codecpar;
        InputStreamSettings s;
        // A count of 1 or less becomes 0, which leaves the number of threads to the library.
        s.thread_count = o.thread_count > 1 ? o.thread_count : 0;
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
            o.frame_width = par->width;
            o.frame_height = par->height;
            const AVRational sar = av_guess_sample_aspect_ratio(ic, st, nullptr);
            // Display aspect: 16:15 pixels at 720x576 give 16/15 * 720 / 576 = 1.33. 0 means the
            // pixel shape is unknown.
            o.frame_aspect_ratio = (sar.num > 0 && par->height > 0)
                                       ? static_cast<float>(av_q2d(sar) * par->width / par->height)
                                       : 0.0f;
            o.frame_pix_fmt = static_cast<AVPixelFormat>(par->format);
            const AVRational real = st->r_frame_rate;
            const AVRational average = st->avg_frame_rate;
            // The average rate is only the fallback, and with neither known the option keeps its
            // value. For a real rate of 30000/1001 and an average of 24000/1001 the notice shows
            // 23.98 -> 29.97, and 30000/1001 is kept.
            if (real.num > 0 && real.den > 0) {
                if (average.num > 0 && average.den > 0 && av_cmp_q(real, average) != 0 && o.verbose >= 0)
                    std::fprintf(stderr,
                                 "\nSeems that stream %d comes from film source: %2.2f (%d/%d) -> %2.2f (%d/%d)\n",
                                 static_cast<int>(i), av_q2d(average), average.num, average.den, av_q2d(real),
                                 real.num, real.den);
                o.frame_rate = real;
            } else if (average.num > 0 && average.den > 0) {
                o.frame_rate = average;
            }
            if (o.video_disable)
                st->discard = AVDISCARD_ALL;
            break;
        }
        default:
            break;  // data and other streams are left alone
        }
    }
    (void)fileIndex;
}

// Opens the demuxer with the forced format and the format parameters of the current options.
// Local files are read through the file protocol only, whatever their name looks like.
InputFilePtr openDemuxer(const std::string& name, int& rc)
{
    const EngineOptions& o = Options();
    // Allocated here and not by avformat_open_input, because the forced codec ids must be in place
    // before the header is read.
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        rc = AVERROR(ENOMEM);
        return nullptr;
    }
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
    // The open call leaves the entries it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&params);
    if (rc < 0)
        return nullptr;  // avformat_open_input freed the context
    return InputFilePtr(raw);
}

}  // namespace

// Returns the path held in the front end's script, or the given name unchanged as soon as one
// check fails. The path found is not resolved again.
std::string ResolveSourceScript(const std::string& name)
{
    namespace fs = std::filesystem;
    constexpr std::uintmax_t kLargestScript = 4096;
    // Only the script the conversion front end writes stands for another file: its own name in
    // this process's private folder. Any other text is an input like every other.
    if (fs::path(name).filename() != kSourceScriptFileName)
        return name;
    const std::string folder = PrivateTempFolder();
    if (folder.empty() || !SameFile(name, folder + kSourceScriptFileName))
        return name;
    std::error_code ec;
    if (!fs::is_regular_file(name, ec))
        return name;
    const std::uintmax_t size = fs::file_size(name, ec);
    if (ec || size == 0 || size > kLargestScript)
        return name;
    std::ifstream in(name, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Line ends after the path are dropped. A newline still inside means more than one line, and
    // then the file is not taken for a script.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    if (content.empty() || content.find('\0') != std::string::npos || content.find('\n') != std::string::npos)
        return name;
    if (content == name || !fs::is_regular_file(content, ec))
        return name;
    return content;
}

// The reference holds until the next input is opened or the inputs are closed. A bad index makes
// at() throw std::out_of_range, a negative one too, as the cast turns it into a huge value.
const InputFileDetails& InputDetails(int index)
{
    syncDetails();
    return g_inputDetails.at(static_cast<size_t>(index));
}

int InputFileCount() { return static_cast<int>(Options().input_files.size()); }

void InputKindsPresent(bool& anyVideo, bool& anyAudio)
{
    // Tells what the files contain, not what will be used: streams discarded by the disable
    // options count too.
    anyVideo = anyAudio = false;
    for (const auto& ic : Options().input_files)
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            const AVMediaType type = ic->streams[i]->codecpar->codec_type;
            anyVideo = anyVideo || type == AVMEDIA_TYPE_VIDEO;
            anyAudio = anyAudio || type == AVMEDIA_TYPE_AUDIO;
        }
}

void CloseInputFiles()
{
    // One index serves all three lists, so they are emptied together.
    Options().input_files.clear();
    Options().input_time_offsets.clear();
    g_inputDetails.clear();
}

void OpenInputFile(const char* filename)
{
    EngineOptions& o = Options();
    syncDetails();
    std::string name = filename ? filename : "";
    if (name == "-")
        name = "pipe:";
    if (name.rfind("pipe:", 0) == 0 || name == "/dev/stdin")
        o.using_stdin = true;
    else
        name = ResolveSourceScript(name);

    // Per-input options apply to this input only, whatever happens to it.
    struct ClearPerInputOptions {
        // Runs on every way out, but only then, so the second openDemuxer below still sees the
        // forced format and the device options.
        ~ClearPerInputOptions()
        {
            EngineOptions& o = Options();
            o.file_iformat = nullptr;
            o.file_oformat = nullptr;
            o.image_format.clear();
            o.pgmyuv = false;
            o.grab_device.clear();
            o.video_device.clear();
            o.video_channel = 0;
            o.rate_emu = 0;
        }
    } clearAfterwards;

    if (o.input_files.size() >= static_cast<size_t>(kMaxEngineFiles)) {
        std::fprintf(stderr, "A>%s: too many input files (at most %d)\n", name.c_str(), kMaxEngineFiles);
        return;
    }

    int rc = 0;
    InputFilePtr ic = openDemuxer(name, rc);
    if (!ic) {
        // The open has failed already; this only chooses the message.
        if (const AVInputFormat* reader = RefusedReferenceReader(name, o.file_iformat))
            std::fprintf(stderr, "A>%s: a playlist or reference list (%s); only media files are read\n", name.c_str(),
                         reader->name);
        else
            PrintOpenError(name.c_str(), OpenErrorCodeFromLibrary(rc));
        return;
    }
    rc = avformat_find_stream_info(ic.get(), nullptr);
    if (rc < 0 && o.verbose >= 0) {
        std::fprintf(stderr, "A>%s: could not find codec parameters\n", name.c_str());
        return;
    }

    InputFileDetails details;
    details.name = name;
    details.local_path = LocalPathOf(name);
    int64_t target = o.start_time;
    // Positions count from the file's own first timestamp, in microseconds: 10 s into a file that
    // starts at 1.4 s is 11400000. The backward seek may land earlier than that, so seek_target
    // keeps the exact point.
    if (ic->start_time != AV_NOPTS_VALUE)
        target += ic->start_time;
    if (o.start_time != 0) {
        rc = av_seek_frame(ic.get(), -1, target, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            std::fprintf(stderr, "A>%s: could not seek to position %0.3f\n", name.c_str(), target / 1000000.0);
            // A failed seek may have read its way through the file: start again from the top.
            InputFilePtr again = openDemuxer(name, rc);
            // The reopened file takes over only if it shows the same number of streams; otherwise
            // the first context stays in use.
            if (again && avformat_find_stream_info(again.get(), nullptr) >= 0 &&
                again->nb_streams == ic->nb_streams)
                ic = std::move(again);
        } else {
            details.seek_target = target;
        }
    }
    o.start_time = 0;

    const int index = static_cast<int>(o.input_files.size());
    // Has to follow the seek: it overwrites the size, rate and pixel format that openDemuxer
    // passes on, and a reopen needs the same values as the first open.
    adoptStreamProperties(ic.get(), index, details);

    if (o.verbose >= 0)
        av_dump_format(ic.get(), index, name.c_str(), 0);
    // The move empties ic, so its last use is above. The three lists grow together here, and the
    // early returns before this point add to none of them.
    o.input_files.push_back(std::move(ic));
    o.input_time_offsets.push_back(o.input_ts_offset);
    g_inputDetails.push_back(std::move(details));
}

}  // namespace velmora
