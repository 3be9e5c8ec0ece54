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

// Gives a phone file's H.263 or MPEG-4 encoder (FFmpeg's own) the best decisions its profile
// allows, where the options leave them at their defaults: rate-distortion macroblock decision,
// motion compared by SATD, four motion vectors per macroblock (MPEG-4) and a key picture every
// few seconds; at MPEG-4 levels 0 and 0b motion vectors short enough for them. At the same
// size they give 0.2 to 2.5 dB more PSNR than the defaults on detailed and noisy pictures
// (bench_quality), for 6 to 32 % more of the conversion's CPU time on bench_engine's jobs.
void UseBestDecisions(AVCodecContext* c, const PhoneLevel& level, const AVCodec* encoder, const EngineOptions& o);

// Pictures from one key picture to the next in a phone file: every five seconds, for H.263 at
// least every 132 (its forced update), never fewer than 12 nor more than 600.
int PhoneKeyPictureInterval(bool mpeg4, double frameRate);

}  // namespace velmora
