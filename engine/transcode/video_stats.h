#pragma once
// The video statistics file ("-vstats"): one line per encoded video frame, in a file named after
// the time of its creation, one file per conversion.
#include "engine/transcode/transcode_state.h"

namespace velmora {

// −10 × log10(x); positive infinity when x is 0.
double PsnrDecibels(double x);

// Letter of a picture type: I, P, B, S, i, p, or '?'.
char PictureTypeLetter(int pictType);

struct Conversion;
void AppendVideoStats(Conversion& c, const OutputStreamState& ost, int frameSize);

// Writes out what the statistics file holds in its buffer (at the end of every conversion).
void FlushVideoStats(Conversion& c);

}  // namespace velmora
