/*
 * Looks up a fixed table of encoder names in the linked libavcodec at run time, so the answer
 * follows the library actually loaded.
 */
#include "engine/job/encoder_check.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace velmora {

const std::vector<OutputEncoder>& outputEncoders()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<OutputEncoder> encoders = {
        {"H.263", "h263"},
        {"MPEG-4 Part 2", "mpeg4"},
        {"AMR narrow-band", "libopencore_amrnb"},
    };
    return encoders;
}

std::vector<OutputEncoder> missingOutputEncoders()
{
    std::vector<OutputEncoder> missing;
    for (const OutputEncoder& e : outputEncoders()) {
        if (!avcodec_find_encoder_by_name(e.encoderName))
            missing.push_back(e);
    }
    return missing;
}

const char* encoderPackage() { return "libavcodec-extra"; }

}  // namespace velmora
