/*
 * Snaps each side to the codec's step on its own, so the aspect ratio can shift slightly; a size
 * is legal when snapping leaves it unchanged.
 */
#include "engine/plan/frame_size_rules.h"

#include <algorithm>

namespace velmora {

namespace {

int LegalSide(int value, int step, int low, int high)
{
    if (value <= low)
        return low;
    if (value >= high)
        return high;
    // With step 4, 173 gives 175 / 4 = 43, so 172, while 174 gives 176.
    const int rounded = (value + step / 2) / step * step;
    // Changes nothing while the bounds are multiples of the step.
    return std::clamp(rounded, low, high);
}

}  // namespace

FrameSize LegalFrameSize(int width, int height, bool mpeg4)
{
    const int step = FrameSizeStep(mpeg4);
    return FrameSize{LegalSide(width, step, kMinFrameWidth, kMaxFrameWidth),
        LegalSide(height, step, kMinFrameHeight, kMaxFrameHeight)};
}

bool IsLegalFrameSize(int width, int height, bool mpeg4)
{
    return LegalFrameSize(width, height, mpeg4) == FrameSize{width, height};
}

// Orientation counts: 144 x 176 is not standard.
bool IsStandardH263Size(int width, int height)
{
    static const int kSizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    for (const auto& s : kSizes)
        if (s[0] == width && s[1] == height)
            return true;
    return false;
}

}  // namespace velmora
