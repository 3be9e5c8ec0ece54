#pragma once
// Hands the panel's output settings to the conversion front end. The batch run calls this for
// every file, after it has set the file's own paths and trimmed range.
#include "settings/output_settings.h"

namespace velmora {

class ConversionJob;

// Letterbox flag, frame size, volume, video and audio bit rates, frame rate, channel count,
// two-pass flag, sample rate, the phone-loudness switch and the codec name ("h263" or "mpeg4").
void copyOutputSettings(const OutputSettings& settings, ConversionJob& job);

}  // namespace velmora
