#pragma once
// The video path: each decoded picture becomes zero, one or several pictures for the encoder
// (sync by dropping and repeating), cropped, padded or rescaled and in the encoder's pixel format.
#include "engine/transcode_state.h"

namespace velmora {

// Pictures repeated and dropped by the sync rule in the current conversion.
int DupCount();
int DropCount();
void ResetVideoCounters();

// Chooses the mode (none, crop, pad or rescale) for pictures of the given size and format and
// allocates what it needs. Returns false when that fails.
bool PrepareVideoOutput(OutputStreamState& ost, int inWidth, int inHeight, int inFormat);

// With "-deinterlace": a deinterlaced copy of the picture, or null when the picture's format
// cannot be deinterlaced (the picture is then used as it is) or deinterlacing is off.
FramePtr DeinterlaceIfRequested(const AVFrame* picture);

// Hands the picture to the encoder of `ost` as often as the sync rule says and writes what the
// encoder returns. Returns the size of the last packet written (0 when none).
int EmitVideoFrame(TranscodeRun& run, OutputStreamState& ost, const InputStreamState& ist, const AVFrame* picture);

// Paints the four bands of a 4:2:0 picture (height × width overall) with the colour Y, U, V.
void PaintPadBands(
    AVFrame* picture, int height, int width, int padTop, int padBottom, int padLeft, int padRight, const int color[3]);

}  // namespace velmora
