#pragma once
// Holding a phone file's video to a decoder level: the rate control gets the level's peak rate
// and a buffer within the level's, so that no stretch of the file overflows the decoder of the
// phone the label names.
#include "engine/phone/phone_level.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velmora {

struct EngineOptions;

// The level a video encoder set up for `format` is held to: for H.263 and MPEG-4 Part 2 in a
// 3GP or 3G2 file at a bit rate, unless the options already give a peak rate, a buffer or a
// fixed quantiser (what the user asks for stands). found is false when the output is not held.
PhoneLevel PhoneLevelFor(const AVOutputFormat* format, const AVCodecContext* c, const EngineOptions& o);

// Gives the encoder the level's peak rate and buffer, and the rate to aim at so that the file
// comes out at the asked rate (the encoder's known overshoot taken off) and under the peak.
void HoldToPhoneLevel(AVCodecContext* c, const PhoneLevel& level, const AVCodec* encoder);

}  // namespace velmora
