#pragma once
// The video path: each decoded picture becomes zero, one or several pictures for the encoder
// (sync by dropping and repeating), cropped, padded or rescaled and in the encoder's pixel format.
#include "engine/transcode/transcode_state.h"

#include <vector>

namespace velmora {

struct Conversion;

// One source picture for an output's stages: it becomes `copies` encoded pictures from
// output slot `first_slot` on. A null source ends the encoder's input.
struct PictureJob {
    FramePtr source;
    float quality = 0;
    int64_t first_slot = 0;
    int64_t copies = 0;
    int64_t subtitle_clock_shift = 0;  // µs from the output's clock to the subtitles'
};

// The picture's two stages. First the job's picture cropped or scaled into a frame in the
// encoder's format (null when the job has none or that fails); then that frame encoded once per
// copy (`endOfInput`: the job had no source and ends the encoder's input), and the packets the
// encoder gave, the first-pass statistics of each written as it came.
// With "-burnsubs" the first stage also draws the subtitles into each copy (`drawn`, one per
// copy; null where nothing is on screen), so the encoding stage only encodes.
FramePtr PreparePictureJob(Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const PictureJob& job);
std::vector<FramePtr> DrawSubtitleCopies(OutputStreamState& ost, const PictureJob& job, AVFrame* prepared);
std::vector<PacketPtr> EncodePreparedCopies(OutputStreamState& ost, const PictureJob& job, bool endOfInput,
    AVFrame* prepared, const std::vector<FramePtr>& drawn);

// Takes the stream's bands (crop, pad) from the options and chooses the way (none, crop, pad or
// rescale) the caller's workspace turns pictures of the given size and format into the
// encoder's. Returns false when that fails.
bool PrepareVideoOutput(Conversion& c, OutputStreamState& ost, int inWidth, int inHeight, int inFormat);

// With "-deinterlace": a deinterlaced copy of the picture, or null when the picture's format
// cannot be deinterlaced (the picture is then used as it is) or deinterlacing is off.
FramePtr DeinterlaceIfRequested(Conversion& c, const AVFrame* picture);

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

// Paints the four bands of a 4:2:0 picture (height × width overall) with the colour Y, U, V.
void PaintPadBands(
    AVFrame* picture, int height, int width, int padTop, int padBottom, int padLeft, int padRight, const int color[3]);

}  // namespace velmora
