#pragma once
// The video path's decisions, on the caller's thread: which source picture fills which output
// slot (sync by dropping and repeating), within the frame, time and size limits; then the
// picture goes to its stages (picture_stages.h), on a worker or inline.
#include "engine/transcode/picture_stages.h"
#include "engine/transcode/transcode_state.h"

namespace velmora {

// Takes the next source picture (its time in `ost.input_time`). With video sync on, each output
// picture shows the source picture on screen at the middle of its own time on screen (at a tie,
// the earlier one): the picture before this one is handed to the encoder for every output
// picture up to this one's time, and this one is held until the next picture (or the end) says
// how long it stays. With sync off the picture is encoded once, at its own time. Writes what the
// encoder returns; returns the size of the last packet written (0 when none).
int EmitVideoFrame(TranscodeRun& run, OutputStreamState& ost, const InputStreamState& ist, const AVFrame* picture);

// At the end of the source: the held picture fills the output pictures up to `endTime` (seconds,
// where the last picture's own duration ends) and is let go.
int FinishVideoFrames(TranscodeRun& run, OutputStreamState& ost, double endTime);

}  // namespace velmora
