#pragma once
// Turning decoded pictures upright. The engine turns every picture before it is cropped, padded
// or scaled, so the output is upright without any rotation note of its own.
#include "base/av_handles.h"

namespace velmora {

// Buffers kept between pictures of one stream.
struct PictureTurner {
    FramePtr upright;  // the turned picture
    FramePtr planar;   // the source in 4:2:0 when its own format cannot be turned plane by plane
    SwsPtr converter;
};

// The picture turned clockwise by `degrees`; the picture itself when there is nothing to turn.
// Returns null when the turned picture cannot be made (out of memory, unconvertible format).
const AVFrame* TurnPicture(const AVFrame* picture, int degrees, PictureTurner& turner);

}  // namespace velmora
