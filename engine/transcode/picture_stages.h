#pragma once
// The stages of a picture on its way to the encoder, written once and run either by the
// pipeline's workers (stage_work.h) or inline on the caller's thread when the run stays on one
// thread (video_path.cpp): the source picture cropped, padded or rescaled into the encoder's size
// and format; with "-burnsubs" the subtitles of each output slot drawn into a copy; each copy
// encoded. Which source picture fills which output slot is the caller's decision (video_path.h).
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

// Takes the stream's bands (crop, pad) from the options and chooses the way (none, crop, pad or
// rescale) the caller's workspace turns pictures of the given size and format into the
// encoder's. Returns false when that fails.
bool PrepareVideoOutput(Conversion& c, OutputStreamState& ost, int inWidth, int inHeight, int inFormat);

// With "-deinterlace": a deinterlaced copy of the picture, or null when the picture's format
// cannot be deinterlaced (the picture is then used as it is) or deinterlacing is off.
FramePtr DeinterlaceIfRequested(Conversion& c, const AVFrame* picture);

// Paints the four bands of a 4:2:0 picture (height × width overall) with the colour Y, U, V.
void PaintPadBands(
    AVFrame* picture, int height, int width, int padTop, int padBottom, int padLeft, int padRight, const int color[3]);

// Stage one: the source picture cropped or scaled into a frame in the encoder's format, with
// `ws`'s buffers (each thread that prepares pictures has its own); null when that fails.
FramePtr EncoderPicture(
    Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const AVFrame* picture, float sourceQuality);
// The same for a job (null when the job has no source).
FramePtr PreparePictureJob(Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const PictureJob& job);

// Stage two, "-burnsubs": the picture for output slot `slot`, `prepared` itself or a copy with the
// subtitles on screen at that slot's time drawn in (kept in `drawn`). A slot has its own time, so
// copies of one source picture can differ: a cue starts or ends between them.
AVFrame* PictureForSlot(OutputStreamState& ost, AVFrame* prepared, int64_t slot, int64_t clockShift, FramePtr& drawn);
// Every copy of a job so drawn (one per copy; null where nothing is on screen).
std::vector<FramePtr> DrawSubtitleCopies(OutputStreamState& ost, const PictureJob& job, AVFrame* prepared);

// Stage three: every copy of a job encoded, each with EncodeFrame (encoder_output.h)
// (`endOfInput`: the job had no source and ends the encoder's input).
std::vector<PacketPtr> EncodePreparedCopies(OutputStreamState& ost, const PictureJob& job, bool endOfInput,
    AVFrame* prepared, const std::vector<FramePtr>& drawn);

}  // namespace velmora
