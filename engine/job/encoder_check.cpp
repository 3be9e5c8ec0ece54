/*
 * Collects the label and encoder name of each codec table row, then looks each name up in the
 * linked libavcodec and hands back the rows it cannot find.
 */
#include "engine/job/encoder_check.h"

#include "engine/plan/output_codecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace velmora {

const std::vector<OutputEncoder>& outputEncoders()
{
    // Every row of the codec table, video first, in the panel's order.
    static const std::vector<OutputEncoder> encoders = [] {
        std::vector<OutputEncoder> list;
        for (const VideoCodecRow& row : VideoCodecs())
            list.push_back({row.label, row.encoder});
        for (const SoundCodecRow& row : SoundCodecs())
            list.push_back({row.label, row.encoder});
        return list;
    }();
    // The list is built on the first call only, so the reference stays valid and later calls cost
    // nothing.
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
