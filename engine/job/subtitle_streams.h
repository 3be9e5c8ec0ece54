#pragma once
// What the windows show of a source's subtitles: its subtitle streams (language and format) and
// a subtitle file of the same name beside it, so that each file's row can say what it carries
// and a run can pick what to draw into the pictures.
#include <string>
#include <vector>

#include "engine/transcode/subtitle_burner.h"

namespace velmora {

struct SubtitleStreamInfo {
    std::string language;  // the stream's ISO 639 code as the file gives it ("eng"); empty: none
    std::string format;    // the decoder's name ("subrip", "ass", "mov_text", "dvd_subtitle")
    bool text = false;     // text subtitles (can be drawn); false: pictures (DVD, Blu-ray)
};

// The subtitle streams of a media file, in their order (the N of "0:s:N"); empty when the file
// has none or cannot be opened.
std::vector<SubtitleStreamInfo> ListSubtitleStreams(const std::string& path);

// A subtitle file beside the source with the source's name and a subtitle extension (".srt",
// ".ass", ".ssa", ".vtt", in that order of preference, any letter case); empty when none.
std::string SubtitleFileBeside(const std::string& sourcePath);

// The subtitles the "-burnsubs" value names for a run that reads sourcePath as its input 0, and
// what they turned out to be (probe.why_not says why they cannot be drawn: a file that cannot
// be read, no such stream, picture-based subtitles, an input the run does not have).
struct ResolvedSubtitles {
    SubtitleSource source;
    SubtitleProbe probe;
};
ResolvedSubtitles ResolveSubtitles(const std::string& burnValue, const std::string& sourcePath);

// ResolveSubtitles' reason, empty when they can be drawn.
std::string SubtitlesNotDrawable(const std::string& burnValue, const std::string& sourcePath);

}  // namespace velmora
