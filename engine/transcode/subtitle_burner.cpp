#include "engine/transcode/subtitle_burner.h"

#include "engine/report/engine_diagnostics.h"
#include "engine/transcode/subtitle_bounds.h"

#include "engine/transcode/local_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <ass/ass.h>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fstream>
#include <iterator>

namespace velmora {
namespace {

// libass's script height for subtitles that bring no script of their own.
constexpr int kPlainScriptHeight = 288;
// A subtitle file's bytes read for the character-set guess at most.
constexpr std::streamsize kEncodingSample = 1 << 20;

std::string fileStart(const std::string& path, bool& readable)
{
    std::ifstream file(path, std::ios::binary);
    readable = static_cast<bool>(file);
    std::string bytes(static_cast<size_t>(kEncodingSample), '\0');
    file.read(bytes.data(), kEncodingSample);
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

// The number of the `wanted`-th subtitle stream of the file, or -1.
int subtitleStream(const AVFormatContext* file, int wanted)
{
    int seen = 0;
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        if (file->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (seen++ == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

SubtitleSource ParseSubtitleSource(const std::string& value)
{
    SubtitleSource source;
    int input = 0, stream = 0, used = 0;
    if (std::sscanf(value.c_str(), "%d:s:%d%n", &input, &stream, &used) == 2 &&
        used == static_cast<int>(value.size()) && input >= 0 && stream >= 0) {
        source.input = input;
        source.stream = stream;
    } else {
        source.path = value;
    }
    return source;
}

std::string DetectTextEncoding(const std::string& bytes)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return {};
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    std::string charset = uchardet_get_charset(detector);
    uchardet_delete(detector);
    if (charset == "UTF-8" || charset == "ASCII")
        return {};
    // Nothing recognised in bytes that are not UTF-8: Latin-1 reads any byte.
    return charset.empty() ? "ISO-8859-1" : charset;
}

SubtitleProbe ProbeSubtitleSource(const SubtitleSource& source)
{
    SubtitleProbe probe;
    const bool ownFile = source.input < 0;
    if (ownFile) {
        bool readable = false;
        const std::string bytes = fileStart(source.path, readable);
        if (!readable) {
            probe.why_not = "the subtitle file cannot be read";
            return probe;
        }
        probe.encoding = DetectTextEncoding(bytes);
    }
    // Read as a local file and nothing it names, as every input is: a name with ":" in it stays
    // a file name.
    int rc = 0;
    const InputFilePtr file = OpenLocalInput(source.path, &rc);
    if (!file) {
        probe.why_not = (ownFile ? "the subtitle file cannot be read: " : "the video cannot be read: ") + errorText(rc);
        return probe;
    }
    if (!ownFile && avformat_find_stream_info(file.get(), nullptr) < 0) {
        probe.why_not = "the video's streams cannot be read";
        return probe;
    }
    const int index = subtitleStream(file.get(), ownFile ? 0 : source.stream);
    if (index < 0) {
        probe.why_not = ownFile ? "the file holds no subtitles" : "the video has no such subtitle stream";
        return probe;
    }
    const AVCodecID id = file->streams[index]->codecpar->codec_id;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    probe.codec = descriptor ? descriptor->name : "unknown";
    if (!descriptor || !(descriptor->props & AV_CODEC_PROP_TEXT_SUB)) {
        probe.why_not = "picture-based subtitles (" + probe.codec + ") cannot be drawn, only text subtitles";
        return probe;
    }
    probe.styled = id == AV_CODEC_ID_ASS || id == AV_CODEC_ID_SSA;
    probe.usable = true;
    return probe;
}

std::string PlainTextStyle(const SubtitleCanvas& canvas)
{
    const int height = std::max(canvas.height, 1);
    const double unitsPerPixel = static_cast<double>(kPlainScriptHeight) / height;
    const int fontPixels = std::max(height / 12, 9);
    const int outlinePixels = std::max(1, height / 144);
    // In the band when it holds the line; otherwise just above it, inside the picture.
    const int marginPixels = canvas.bottom_band >= fontPixels + 2 ? (canvas.bottom_band - fontPixels) / 2
                                                                  : canvas.bottom_band + std::max(2, height / 48);
    auto units = [&](int pixels) { return static_cast<int>(pixels * unitsPerPixel + 0.5); };
    return "Fontsize=" + std::to_string(units(fontPixels)) + ",Outline=" + std::to_string(units(outlinePixels)) +
        ",Shadow=0,BorderStyle=1,MarginV=" + std::to_string(units(marginPixels));
}

struct SubtitleBurner::Renderer {
    struct LibraryFree {
        void operator()(ASS_Library* library) const { ass_library_done(library); }
    };
    struct RendererFree {
        void operator()(ASS_Renderer* renderer) const { ass_renderer_done(renderer); }
    };
    struct TrackFree {
        void operator()(ASS_Track* track) const { ass_free_track(track); }
    };
    // Declared in this order so that the track and the renderer go before their library.
    std::unique_ptr<ASS_Library, LibraryFree> library;
    std::unique_ptr<ASS_Renderer, RendererFree> renderer;
    std::unique_ptr<ASS_Track, TrackFree> track;
    int format = -1;
    FramePtr canvas{av_frame_alloc()};  // the last picture drawn
    std::vector<int> alphas;            // chroma coverage, reused
    // The events on screen at the last rendering and what libass made of them: while the same
    // events stay on screen and none of them moves, fades or changes with the time, the next
    // picture gets the same images without laying the text out again.
    bool stillText = false;
    std::vector<int> onScreen;
    const ASS_Image* images = nullptr;
    bool rendered = false;
};

SubtitleBurner::SubtitleBurner(std::unique_ptr<Renderer> renderer) : m_renderer(std::move(renderer)) {}
SubtitleBurner::~SubtitleBurner() = default;

namespace {

// libass speaks of every font it looks for; the conversion's log keeps only its errors.
void assMessage(int level, const char* format, va_list args, void* data)
{
    if (level > 1)
        return;
    const auto* log = static_cast<const EngineLogger*>(data);
    if (!log) {
        std::fputs("libass: ", stderr);
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
        return;
    }
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    log->Log(nullptr, kLogInfo, "libass: %s\n", text);
}

// Fonts a Matroska file carries for its own subtitles.
void addAttachedFonts(ASS_Library* library, const AVFormatContext* file)
{
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* st = file->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT || st->codecpar->extradata_size <= 0)
            continue;
        const AVDictionaryEntry* name = av_dict_get(st->metadata, "filename", nullptr, 0);
        const AVDictionaryEntry* type = av_dict_get(st->metadata, "mimetype", nullptr, 0);
        const std::string mime = type ? type->value : "";
        if (name && (mime.find("font") != std::string::npos || mime.find("truetype") != std::string::npos))
            ass_add_font(library, name->value, reinterpret_cast<const char*>(st->codecpar->extradata),
                st->codecpar->extradata_size);
    }
}

// Every event of the subtitle stream, decoded by the libraries into lines of the script.
bool readEvents(const SubtitleSource& source, const SubtitleProbe& probe, ASS_Library* library, ASS_Track* track)
{
    const InputFilePtr file = OpenLocalInput(source.path);
    if (!file)
        return false;
    if (source.input >= 0 && avformat_find_stream_info(file.get(), nullptr) < 0)
        return false;
    const int index = subtitleStream(file.get(), source.input < 0 ? 0 : source.stream);
    if (index < 0)
        return false;
    for (unsigned i = 0; i < file->nb_streams; ++i)
        file->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    addAttachedFonts(library, file.get());

    const AVStream* st = file->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    AVDictionary* decoderOptions = nullptr;
    if (!probe.encoding.empty())
        av_dict_set(&decoderOptions, "sub_charenc", probe.encoding.c_str(), 0);
    const bool opened2 = decoder && avcodec_parameters_to_context(decoder.get(), st->codecpar) >= 0 &&
        (decoder->pkt_timebase = st->time_base, avcodec_open2(decoder.get(), codec, &decoderOptions) >= 0);
    av_dict_free(&decoderOptions);
    if (!opened2)
        return false;
    if (decoder->subtitle_header)
        ass_process_codec_private(
            track, reinterpret_cast<char*>(decoder->subtitle_header), decoder->subtitle_header_size);

    const PacketPtr packet(av_packet_alloc());
    while (packet && av_read_frame(file.get(), packet.get()) >= 0) {
        AVSubtitle subtitle{};
        int got = 0;
        if (packet->stream_index == index &&
            avcodec_decode_subtitle2(decoder.get(), &subtitle, &got, packet.get()) >= 0 && got) {
            const int64_t start = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, AVRational{1, 1000});
            for (unsigned r = 0; r < subtitle.num_rects; ++r)
                if (const char* line = subtitle.rects[r]->ass)
                    ass_process_chunk(track, const_cast<char*>(line), static_cast<int>(std::strlen(line)), start,
                        subtitle.end_display_time);
        }
        if (got)
            avsubtitle_free(&subtitle);
        av_packet_unref(packet.get());
    }
    return true;
}

// The colour of an image of the script: its RGB and how opaque it is (0 ... 255).
struct Colour {
    int r, g, b, opacity;
    explicit Colour(uint32_t rgba)
        : r(static_cast<int>(rgba >> 24)), g(static_cast<int>((rgba >> 16) & 0xff)),
          b(static_cast<int>((rgba >> 8) & 0xff)), opacity(255 - static_cast<int>(rgba & 0xff))
    {}
};

int mix(int under, int over, int alpha) { return under + ((over - under) * alpha + 127) / 255; }

// Into 4:2:0 pictures, BT.601 studio range (the phone codecs' pictures): luma per pixel, each
// chroma sample by the mean coverage of the four pixels it stands for.
void blendYuv420(AVFrame* picture, const ASS_Image* image, std::vector<int>& alphas)
{
    for (; image; image = image->next) {
        const Colour c(image->color);
        const int w = std::min(image->w, picture->width - image->dst_x);
        const int h = std::min(image->h, picture->height - image->dst_y);
        if (c.opacity == 0 || w <= 0 || h <= 0 || image->dst_x < 0 || image->dst_y < 0)
            continue;
        const int y601 = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
        const int u601 = ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128;
        const int v601 = ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128;
        // Coverage summed over the chroma samples the image touches, filled with the luma.
        const int cx0 = image->dst_x / 2, cy0 = image->dst_y / 2;
        const int cw = (image->dst_x + w - 1) / 2 - cx0 + 1, ch = (image->dst_y + h - 1) / 2 - cy0 + 1;
        alphas.assign(static_cast<size_t>(cw * ch), 0);
        for (int by = 0; by < h; ++by) {
            const uint8_t* bits = image->bitmap + static_cast<ptrdiff_t>(by) * image->stride;
            uint8_t* row =
                picture->data[0] + static_cast<ptrdiff_t>(image->dst_y + by) * picture->linesize[0] + image->dst_x;
            int* sums = alphas.data() + static_cast<ptrdiff_t>((image->dst_y + by) / 2 - cy0) * cw;
            for (int bx = 0; bx < w; ++bx) {
                if (bits[bx] == 0)
                    continue;
                const int alpha = bits[bx] * c.opacity / 255;
                row[bx] = static_cast<uint8_t>(mix(row[bx], y601, alpha));
                sums[(image->dst_x + bx) / 2 - cx0] += alpha;
            }
        }
        for (int cy = 0; cy < ch; ++cy) {
            uint8_t* u = picture->data[1] + static_cast<ptrdiff_t>(cy0 + cy) * picture->linesize[1] + cx0;
            uint8_t* v = picture->data[2] + static_cast<ptrdiff_t>(cy0 + cy) * picture->linesize[2] + cx0;
            const int* sums = alphas.data() + static_cast<ptrdiff_t>(cy) * cw;
            for (int cx = 0; cx < cw; ++cx) {
                if (sums[cx] == 0)
                    continue;
                const int alpha = (sums[cx] + 2) / 4;
                u[cx] = static_cast<uint8_t>(mix(u[cx], u601, alpha));
                v[cx] = static_cast<uint8_t>(mix(v[cx], v601, alpha));
            }
        }
    }
}

// Into 32-bit pictures held as native-endian 0xAARRGGBB words (the preview's).
void blendRgb32(AVFrame* picture, const ASS_Image* image)
{
    for (; image; image = image->next) {
        const Colour c(image->color);
        for (int by = 0; by < image->h && image->dst_y + by < picture->height; ++by) {
            auto* row = reinterpret_cast<uint32_t*>(
                picture->data[0] + static_cast<ptrdiff_t>(image->dst_y + by) * picture->linesize[0]);
            for (int bx = 0; bx < image->w && image->dst_x + bx < picture->width; ++bx) {
                const int alpha = image->bitmap[by * image->stride + bx] * c.opacity / 255;
                if (alpha == 0)
                    continue;
                uint32_t& p = row[image->dst_x + bx];
                const int r = mix(static_cast<int>((p >> 16) & 0xff), c.r, alpha);
                const int g = mix(static_cast<int>((p >> 8) & 0xff), c.g, alpha);
                const int b = mix(static_cast<int>(p & 0xff), c.b, alpha);
                p = (p & 0xff000000u) | static_cast<uint32_t>(r << 16) | static_cast<uint32_t>(g << 8) |
                    static_cast<uint32_t>(b);
            }
        }
    }
}

// The events on screen at `timeMs`, as libass counts them (from their start, up to their end).
std::vector<int> eventsOnScreen(const ASS_Track* track, int64_t timeMs)
{
    std::vector<int> onScreen;
    for (int i = 0; i < track->n_events; ++i) {
        const ASS_Event& event = track->events[i];
        if (event.Start <= timeMs && timeMs < event.Start + event.Duration)
            onScreen.push_back(i);
    }
    return onScreen;
}

// Whether every event looks the same for as long as it is on screen: no scrolling effect, and
// none of the tags that move, fade, transform or colour the text along the time (karaoke).
bool textStaysStill(const ASS_Track* track)
{
    static const char* const kTimedTags[] = {"\\t", "\\fad", "\\move", "\\k", "\\K"};
    for (int i = 0; i < track->n_events; ++i) {
        const ASS_Event& event = track->events[i];
        if (event.Effect && event.Effect[0])
            return false;
        for (const char* tag : kTimedTags)
            if (event.Text && std::strstr(event.Text, tag))
                return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SubtitleBurner> SubtitleBurner::Create(const SubtitleSource& source, const SubtitleProbe& probe,
    const SubtitleCanvas& canvas, std::string& why_not, const EngineLogger* log)
{
    const bool yuv = canvas.format == AV_PIX_FMT_YUV420P || canvas.format == AV_PIX_FMT_YUVJ420P;
    if (!yuv && canvas.format != AV_PIX_FMT_RGB32) {
        why_not = "the pictures are in a form subtitles are not drawn on";
        return nullptr;
    }
    auto r = std::make_unique<Renderer>();
    r->format = canvas.format;
    if (!r->canvas) {
        why_not = "out of memory";
        return nullptr;
    }
    r->library.reset(ass_library_init());
    if (!r->library) {
        why_not = "the subtitle renderer (libass) cannot start";
        return nullptr;
    }
    ass_set_message_cb(r->library.get(), assMessage, const_cast<EngineLogger*>(log));
    r->renderer.reset(ass_renderer_init(r->library.get()));
    r->track.reset(ass_new_track(r->library.get()));
    if (!r->renderer || !r->track) {
        why_not = "out of memory";
        return nullptr;
    }
    // Plain text gets the phone's style; a styled script keeps its own, scaled to the picture.
    std::string style = probe.styled ? std::string() : PlainTextStyle(canvas);
    std::vector<std::string> overrides;
    for (size_t at = 0; !style.empty() && at <= style.size();) {
        const size_t comma = std::min(style.find(',', at), style.size());
        overrides.push_back(style.substr(at, comma - at));
        at = comma + 1;
    }
    std::vector<char*> list;
    for (std::string& o : overrides)
        list.push_back(o.data());
    list.push_back(nullptr);
    ass_set_style_overrides(r->library.get(), overrides.empty() ? nullptr : list.data());
    if (!readEvents(source, probe, r->library.get(), r->track.get())) {
        why_not = "the subtitles cannot be read for drawing";
        return nullptr;
    }
    ass_process_force_style(r->track.get());
    if (const int dropped = BoundSubtitleTrack(r->track.get())) {
        if (log)
            log->Log(nullptr, kLogInfo, "Subtitles: %d cues left out: no more than %d are drawn at once\n", dropped,
                kMostSubtitlesAtOnce);
        else
            std::fprintf(stderr, "Subtitles: %d cues left out: no more than %d are drawn at once\n", dropped,
                kMostSubtitlesAtOnce);
    }
    r->stillText = textStaysStill(r->track.get());
    ass_set_frame_size(r->renderer.get(), canvas.width, canvas.height);
    // Drawn glyphs kept for reuse: a few pictures' worth, whatever the script asks for.
    constexpr int kBitmapCacheMb = 32;
    ass_set_cache_limits(r->renderer.get(), 0, kBitmapCacheMb);
    ass_set_fonts(r->renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    return std::unique_ptr<SubtitleBurner>(new SubtitleBurner(std::move(r)));
}

FramePtr SubtitleBurner::Draw(const AVFrame* picture, int64_t timeMs)
{
    Renderer& r = *m_renderer;
    const ASS_Image* image = nullptr;
    if (r.stillText) {
        std::vector<int> onScreen = eventsOnScreen(r.track.get(), timeMs);
        if (!r.rendered || onScreen != r.onScreen) {
            r.images = ass_render_frame(r.renderer.get(), r.track.get(), timeMs, nullptr);
            r.onScreen = std::move(onScreen);
            r.rendered = true;
        }
        image = r.images;
    } else {
        image = ass_render_frame(r.renderer.get(), r.track.get(), timeMs, nullptr);
    }
    if (!image)
        return nullptr;  // nothing on screen: the picture stays as it is
    // One canvas, used again once whoever took the last picture drawn has let it go.
    AVFrame* canvas = r.canvas.get();
    if (canvas->width != picture->width || canvas->height != picture->height || canvas->format != picture->format) {
        av_frame_unref(canvas);
        canvas->width = picture->width;
        canvas->height = picture->height;
        canvas->format = picture->format;
        if (av_frame_get_buffer(canvas, 0) < 0)
            return nullptr;
    }
    if (av_frame_make_writable(canvas) < 0 || av_frame_copy(canvas, picture) < 0 ||
        av_frame_copy_props(canvas, picture) < 0)
        return nullptr;
    if (r.format == AV_PIX_FMT_RGB32)
        blendRgb32(canvas, image);
    else
        blendYuv420(canvas, image, r.alphas);
    return FramePtr(av_frame_clone(canvas));
}

}  // namespace velmora
