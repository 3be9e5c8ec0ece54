#pragma once
// First-pass statistics of the libraries' own MPEG-family encoders (H.263, MPEG-4, MPEG-1/2...),
// read before their second pass opens. That rate control gives up when even its coarsest
// quantiser needs more bits than the rate allows, and this FFmpeg frees its rate equation twice
// while giving up, which ends the process: such a second pass must not be opened at all.
struct AVCodec;
struct AVCodecContext;

namespace velmora {

// True when `codec` plans its second pass with the rate control described above.
bool UsesMpegRateControl(const AVCodec* codec);

// Whether the encoder set up in `enc` (bit rate, frame rate, quantiser range) can meet its bit
// rate with these statistics, with a margin for its planning. Statistics that cannot be read
// are left to the encoder to judge (true).
bool SecondPassReachesRate(const char* statistics, const AVCodecContext* enc);

}  // namespace velmora
