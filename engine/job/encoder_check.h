#pragma once
// Which of the encoders that the output settings can choose (every row of
// engine/plan/output_codecs.h) are missing from the linked codec library.
#include <string>
#include <vector>

namespace velmora {

struct OutputEncoder {
    const char* label;        // what the user knows it as
    const char* encoderName;  // the codec library's name for it
};

// The encoders the output settings can choose, in the order the panel offers them.
const std::vector<OutputEncoder>& outputEncoders();

// Those of them the linked library lacks (empty when all are there).
std::vector<OutputEncoder> missingOutputEncoders();

// The Debian package whose codec library carries all of them.
const char* encoderPackage();

}  // namespace velmora
