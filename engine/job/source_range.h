#pragma once
// The range a source enters the list with. Every time the program shows, takes or passes counts
// from the first picture or sound of the file, whatever the container's clock says there (MPEG
// files start their clock at half a second, camcorders and TV recordings at minutes or hours):
// a new source runs from 0 to its length.
#include "engine/job/media_file_info.h"

namespace velmora {

struct SourceRange {
    double duration = 0;  // seconds, as probed
    double start = 0;     // seconds from the first picture or sound
    double end = 0;       // seconds from the first picture or sound
};

SourceRange WholeSourceRange(const MediaFileInfo& info);

}  // namespace velmora
