#pragma once
// Which subtitles a source gets drawn into its pictures, from the "Subtitles" choice and what
// the source carries, and the row line that tells the user both.
#include <QString>
#include <vector>

#include "engine/job/subtitle_streams.h"

namespace velmora {

struct OutputSettings;
struct VideoItemData;

struct SubtitlePick {
    QString argument;  // the engine's "-burnsubs" value ("0:s:1" or the file); empty: none drawn
    QString drawn;     // what is drawn, in words for the row ("Spanish (ass)", "film.srt")
    QString whyNone;   // when the choice is on but finds nothing this source can have drawn
};

SubtitlePick pickSubtitles(const OutputSettings& settings, const VideoItemData& record);

// The row's subtitle line: the streams (language and format), the file beside, and what the
// choice draws. Empty when the source has neither streams nor a file beside and nothing is asked.
QString SubtitleRowLine(const VideoItemData& record, const OutputSettings& settings);

}  // namespace velmora
