/*
 * Finds the subtitles a source carries or has beside it, and works out whether a burn value can be
 * drawn. The stream listing and the folder search stand alone and report failure as an empty
 * result. SubtitlesNotDrawable reduces ResolveSubtitles to its reason text; ResolveSubtitles
 * parses the value, fills in the source path where needed and probes the outcome.
 */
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
    // A bare name such as "film.mkv" has an empty parent, which cannot be opened as a folder.
    const fs::path folder = source.parent_path().empty() ? fs::path(".") : source.parent_path();
    const std::string stem = source.stem().string();
    std::error_code ec;
    std::string found;
    size_t foundRank = std::size(kExtensions);
    // The folder is read once: the letter case of the extension may be anything.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        // Whole stems must match: beside "film.mkv", "film.en.srt" has the stem "film.en" and is
        // passed over.
        if (name.stem().string() != stem || !it->is_regular_file(ec))
            continue;
        std::string extension = name.extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only ranks better than the best so far are tried: after ".ass" (1) just ".srt" (0) can
        // replace it, and a second ".ass" cannot.
        for (size_t rank = 0; rank < foundRank; ++rank)
            if (extension == kExtensions[rank]) {
                found = it->path().string();
                foundRank = rank;
                break;
            }
    }
    return found;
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
