/*
 * Adds the pad bands to the frame and accepts the result only within the picture limit.
 */
#include "engine/options/engine_options.h"

#include <climits>

namespace velmora {

bool FitsPictureLimits(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && (width + 128) * (height + 128) < INT_MAX / 8;
}

bool PaddedPictureSize(const EngineOptions& options, int* width, int* height)
{
    // Widened first, as a sum of three ints may pass INT_MAX; 720x576 with 8 lines above and below
    // gives 720x592.
    const int64_t w = int64_t{options.frame_width} + options.pad_left + options.pad_right;
    const int64_t h = int64_t{options.frame_height} + options.pad_top + options.pad_bottom;
    if (!FitsPictureLimits(w, h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace velmora
