#pragma once
// The times-and-percentage line of the progress window, worked out from the frames the engine
// has produced so far and the frames the run is expected to produce.
#include <QString>
#include <cstdint>

namespace velmora {

struct ProgressLine {
    int percent = 0;  // may exceed 100 when the source gives more frames than expected
    QString text;     // at most kMaxProgressText characters
};

constexpr int kMaxProgressText = 255;

// elapsedMs: milliseconds since the file's run started. frameTotal: the frames expected for the
// run; 0 or less when the range or the frame rate is unknown, in which case only the elapsed
// time is shown. Before the first frame the total time is not estimated.
ProgressLine FormatProgressLine(int64_t elapsedMs, int64_t framesOut, int frameTotal);

// The queue line below it: "File 2 of 5 — about 00:03:10 left for all". fileNumber counts from
// 1; secondsLeft below 0 (not measured yet) shows dashes in place of the time.
QString FormatQueueLine(int fileNumber, int fileCount, double secondsLeft);

}  // namespace velmora
