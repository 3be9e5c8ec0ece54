#pragma once
// Clips with subtitle streams: a clip made by makeClip and subtitle files (SubRip, ASS/SSA,
// WebVTT — anything the libraries read) joined into one file by stream copy, as films with
// subtitles come.
#include <string>
#include <vector>

namespace velmora::test {

// Writes `output` (container from its name, "mkv" for Matroska) with every stream of `clip`
// followed by the first subtitle stream of each file in `subtitleFiles`, in that order, each
// with the language given (ISO 639-2, "" for none). Returns 0 or a negative error, `error` says
// what failed.
int joinSubtitles(const std::string& clip, const std::vector<std::string>& subtitleFiles,
    const std::vector<std::string>& languages, const std::string& output, std::string* error = nullptr);

// The head of an ASS script, 384 x 288, with one plain "Default" style (DejaVu Sans 20, white,
// bottom centre) and the [Events] format line: Dialogue lines follow it.
std::string AssScriptHead();

// Writes `text` to `path`; false when it cannot.
bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace velmora::test
