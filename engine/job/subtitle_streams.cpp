#include "engine/job/subtitle_streams.h"

#include <cctype>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "base/av_handles.h"
#include "engine/transcode/local_input.h"

namespace velmora {

namespace fs = std::filesystem;

std::vector<SubtitleStreamInfo> ListSubtitleStreams(const std::string& path)
{
    std::vector<SubtitleStreamInfo> streams;
    // The container's header names the streams; no packet needs reading.
    const InputFilePtr file = OpenLocalInput(path);
    if (!file)
        return streams;
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* st = file->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        SubtitleStreamInfo info;
        if (const AVDictionaryEntry* language = av_dict_get(st->metadata, "language", nullptr, 0))
            info.language = language->value;
        // "und" is the ISO 639 code for undetermined, so it counts as no language at all.
        if (info.language == "und")
            info.language.clear();
        // Null for a codec id the library does not know: the stream is still listed, as "unknown"
        // and not text.
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(st->codecpar->codec_id);
        info.format = descriptor ? descriptor->name : "unknown";
        info.text = descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
        streams.push_back(std::move(info));
    }
    return streams;
}

std::string SubtitleFileBeside(const std::string& sourcePath)
{
    static const char* const kExtensions[] = {".srt", ".ass", ".ssa", ".vtt"};
    const fs::path source(sourcePath);
    const fs::path folder = source.parent_path().empty() ? fs::path(".") : source.parent_path();
    const std::string stem = source.stem().string();
    std::error_code ec;
    // The letter case of the extension may be anything: each of its spellings is looked for by
    // name (a few dozen lookups), rather than the folder read through for every file added,
    // which made adding a folder of thousands of clips cost the square of their number.
    for (const char* extension : kExtensions) {
        const std::string lower = extension;
        for (unsigned cases = 0; cases < (1u << (lower.size() - 1)); ++cases) {
            std::string spelled = lower;
            for (size_t k = 1; k < spelled.size(); ++k)
                if (cases & (1u << (k - 1)))
                    spelled[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelled[k])));
            const fs::path candidate = folder / (stem + spelled);
            if (fs::is_regular_file(candidate, ec))
                return candidate.string();
        }
    }
    return {};
}

ResolvedSubtitles ResolveSubtitles(const std::string& burnValue, const std::string& sourcePath)
{
    ResolvedSubtitles resolved;
    resolved.source = ParseSubtitleSource(burnValue);
    if (resolved.source.input > 0) {
        resolved.probe.why_not = "a conversion reads one input";
        return resolved;
    }
    // An input below 0 keeps the path the parser gave.
    if (resolved.source.input == 0)
        resolved.source.path = sourcePath;
    resolved.probe = ProbeSubtitleSource(resolved.source);
    return resolved;
}

std::string SubtitlesNotDrawable(const std::string& burnValue, const std::string& sourcePath)
{
    const SubtitleProbe probe = ResolveSubtitles(burnValue, sourcePath).probe;
    return probe.usable ? std::string() : probe.why_not;
}

}  // namespace velmora
