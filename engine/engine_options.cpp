/*
 * Keeps the process's single option state, puts it back to its defaults, and bounds the padded
 * picture size.
 */
#include "engine/engine_options.h"

#include <climits>
#include <utility>

namespace velmora {

EngineOptions& Options()
{
    static EngineOptions options;
    return options;
}

void ResetEngineOptions()
{
    EngineOptions& options = Options();
    // These two are set once and kept for the whole process.
    std::string rcEq = std::move(options.video_rc_eq);
    std::string tvStandard = std::move(options.video_standard);

    // This also lets go of the open input files; syncDetails trims their side table later.
    options = EngineOptions{};

    options.video_rc_eq = std::move(rcEq);
    options.video_standard = std::move(tvStandard);
}

bool FitsPictureLimits(int64_t width, int64_t height)
{
    // 16000x16000 gives 16128 * 16128 = 260112384, below the limit of 268435455; 16384x16384 gives
    // 272646144 and fails. Zero sides pass.
    return width >= 0 && height >= 0 && (width + 128) * (height + 128) < INT_MAX / 8;
}

bool PaddedPictureSize(const EngineOptions& options, int* width, int* height)
{
    const int64_t w = int64_t{options.frame_width} + options.pad_left + options.pad_right;
    const int64_t h = int64_t{options.frame_height} + options.pad_top + options.pad_bottom;
    if (!FitsPictureLimits(w, h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace velmora
