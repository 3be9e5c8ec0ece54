#pragma once
// One row of the source list: the file, its thumbnail, its duration and the range to convert.
// The movie editor reads duration, start, end and path, and writes start and end.
#include <QImage>
#include <QString>
#include <vector>

#include "engine/engine_host.h"
#include "engine/job/subtitle_streams.h"

namespace velmora {

struct SourceEntry {
    QImage thumbnail;       // 89 x 68 pixels, drawn in the row
    QString path;           // full path of the source file
    double duration = 0.0;  // seconds, from the probe
    double start = 0.0;     // seconds from the first picture or sound; start of the range (initially 0)
    double end = 0.0;       // seconds from the first picture or sound; end of the range (initially duration)
    // What the probe at adding learned of the video stream, kept so that a run need not probe
    // the whole list again (the engine opens each file afresh as it starts).
    double frameRate = 0.0;
    int width = 0;
    int height = 0;
    double shownAspect = 0;  // the pictures' shape as shown (width / height); 0: no video
    std::vector<SubtitleStreamInfo> subtitleStreams;  // in the file's order
    QString subtitleFile;                             // same-named subtitle file beside it; empty: none
    LoudnessReport loudness;                          // what a run with phone loudness measured
    QString note;  // what the last run found worth saying of this file (empty: nothing)
    // The least video the encoder can make of it (kbit/s), measured in the background for the
    // settings `floorKey` names (CoarsestRateKey); 0 while unknown.
    QString floorKey;
    double floorKbps = 0;
    qint64 serial = 0;  // names the entry to the background measurement, whatever its row
};

}  // namespace velmora
