/*
 * Gives a new source the range from 0 to its probed length, or an empty range when that length is
 * not positive.
 */
#include "engine/job/source_range.h"

namespace velmora {

SourceRange WholeSourceRange(const MediaFileInfo& info)
{
    SourceRange range;
    range.duration = info.duration > 0 ? info.duration : 0;
    range.start = 0;
    range.end = range.duration;
    return range;
}

}  // namespace velmora
