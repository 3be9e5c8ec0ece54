#include "engine/transcode/subtitle_burner.h"

#include "engine/transcode/filter_library.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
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
    AVFormatContext* opened = nullptr;
    const int rc = avformat_open_input(&opened, source.path.c_str(), nullptr, nullptr);
    InputFilePtr file(opened);
    if (rc < 0) {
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

struct SubtitleBurner::Graph {
    const FilterLibrary* library = nullptr;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    ~Graph()
    {
        if (graph)
            library->graph_free(&graph);
    }
};

SubtitleBurner::SubtitleBurner(std::unique_ptr<Graph> graph) : m_graph(std::move(graph)) {}
SubtitleBurner::~SubtitleBurner() = default;

std::unique_ptr<SubtitleBurner> SubtitleBurner::Create(
    const SubtitleSource& source, const SubtitleProbe& probe, const SubtitleCanvas& canvas, std::string& why_not)
{
    const FilterLibrary* lib = LoadFilterLibrary();
    if (!lib) {
        why_not = "the filter library (libavfilter) is not installed";
        return nullptr;
    }
    auto g = std::make_unique<Graph>();
    g->library = lib;
    g->graph = lib->graph_alloc();
    const AVFilter* buffer = lib->get_by_name("buffer");
    const AVFilter* subtitles = lib->get_by_name("subtitles");
    const AVFilter* sink = lib->get_by_name("buffersink");
    if (!g->graph || !buffer || !subtitles || !sink) {
        why_not = "the filter library cannot draw subtitles (no libass)";
        return nullptr;
    }
    g->source = lib->graph_alloc_filter(g->graph, buffer, "pictures");
    AVFilterContext* draw = lib->graph_alloc_filter(g->graph, subtitles, "subtitles");
    g->sink = lib->graph_alloc_filter(g->graph, sink, "out");
    if (!g->source || !draw || !g->sink) {
        why_not = "out of memory";
        return nullptr;
    }
    // Options are set one by one, never parsed from a description: a path holds any character.
    constexpr int kAny = AV_OPT_SEARCH_CHILDREN;
    bool set = av_opt_set_int(g->source, "width", canvas.width, kAny) >= 0 &&
        av_opt_set_int(g->source, "height", canvas.height, kAny) >= 0 &&
        av_opt_set_pixel_fmt(g->source, "pix_fmt", static_cast<AVPixelFormat>(canvas.format), kAny) >= 0 &&
        av_opt_set_q(g->source, "time_base", AVRational{1, 1000}, kAny) >= 0 &&
        av_opt_set_q(g->source, "pixel_aspect", AVRational{1, 1}, kAny) >= 0 &&
        av_opt_set(draw, "filename", source.path.c_str(), kAny) >= 0 &&
        av_opt_set_int(draw, "stream_index", source.input < 0 ? 0 : source.stream, kAny) >= 0;
    if (set && !probe.encoding.empty())
        set = av_opt_set(draw, "charenc", probe.encoding.c_str(), kAny) >= 0;
    if (set && !probe.styled)
        set = av_opt_set(draw, "force_style", PlainTextStyle(canvas).c_str(), kAny) >= 0;
    if (!set || lib->init_dict(g->source, nullptr) < 0 || lib->init_dict(draw, nullptr) < 0 ||
        lib->init_dict(g->sink, nullptr) < 0 || lib->link(g->source, 0, draw, 0) < 0 ||
        lib->link(draw, 0, g->sink, 0) < 0 || lib->graph_config(g->graph, nullptr) < 0) {
        why_not = "the subtitles cannot be read for drawing";
        return nullptr;
    }
    return std::unique_ptr<SubtitleBurner>(new SubtitleBurner(std::move(g)));
}

FramePtr SubtitleBurner::Draw(const AVFrame* picture, int64_t timeMs)
{
    FramePtr in(av_frame_clone(picture));
    FramePtr out(av_frame_alloc());
    if (!in || !out)
        return nullptr;
    in->pts = timeMs;
    const FilterLibrary* lib = m_graph->library;
    if (lib->buffersrc_add_frame_flags(m_graph->source, in.get(), 0) < 0 ||
        lib->buffersink_get_frame(m_graph->sink, out.get()) < 0)
        return nullptr;
    return out;
}

}  // namespace velmora
