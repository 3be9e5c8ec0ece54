#pragma once
// The per-file conversion record, rebuilt from the source list before every batch run.
#include <QString>
#include <vector>

#include "engine/engine_host.h"
#include "engine/job/subtitle_streams.h"

namespace velmora {

struct VideoItemData {
    QString sourcePath;    // copy of the entry's path
    double duration = 0;   // probe duration, seconds
    QString outputPath;    // output folder + base name + output extension
    double frameRate = 0;  // probe frame rate of the video stream
    double start = 0;      // copy of the entry's start, seconds
    double end = 0;        // copy of the entry's end, seconds
    int width = 0;         // probe frame size of the video stream
    int height = 0;
    double shownAspect = 0;  // copy of the entry's
    std::vector<SubtitleStreamInfo> subtitleStreams;  // copy of the entry's
    QString subtitleFile;                             // copy of the entry's
    LoudnessReport loudness;                          // copy of the entry's
    QString floorKey;                                 // copy of the entry's
    double floorKbps = 0;                             // copy of the entry's
};

}  // namespace velmora
