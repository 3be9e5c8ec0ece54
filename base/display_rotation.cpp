/*
 * Reads a stream's display matrix as a clockwise quarter turn and swaps width and height to match;
 * whatever is not a usable quarter turn counts as no rotation.
 */
#include "base/display_rotation.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>
#include <cstdint>

namespace velmora {

int DisplayRotation(const AVStream* stream)
{
    if (stream == nullptr)
        return 0;
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t))
        return 0;
    // The matrix states the counter-clockwise angle; players turn the other way.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle))
        return 0;
    // Up to 0.9 degrees off still passes: a stored 90 becomes -90, then -1 quarters, then -90, and
    // returns as 270.
    const double quarters = angle / 90.0;
    if (std::fabs(quarters - std::round(quarters)) > 0.01)
        return 0;
    const int degrees = static_cast<int>(std::lround(quarters)) * 90 % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

void TurnedSize(int degrees, int width, int height, int& turnedWidth, int& turnedHeight)
{
    // 640x480 turned by 90 gives 480x640.
    const bool across = degrees == 90 || degrees == 270;
    turnedWidth = across ? height : width;
    turnedHeight = across ? width : height;
}

}  // namespace velmora
