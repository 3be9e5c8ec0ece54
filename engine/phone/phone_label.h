#pragma once
// The label of a finished 3GP/3G2 file's video track: what a phone's player reads to decide
// whether it can play the file. The muxer writes a fixed H.263 label (level 10, no rates) and
// MPEG-4 rates without the peak or the buffer; this rewrites them with the truth before the file
// takes its final name.
#include <cstdint>
#include <string>

#include "engine/phone/phone_level.h"

namespace velmora {

struct PhoneLabel {
    PhoneLevel level;        // the level the stream was held to
    int64_t avgBitRate = 0;  // bit/s over the whole track
    int64_t maxBitRate = 0;  // bit/s over the busiest one-second window
};

// Rewrites the video sample entry's label: for H.263 the `d263` level and profile, with a
// `bitr` box with both rates inside it; for MPEG-4 the profile_and_level_indication of the decoder
// configuration and the `esds` buffer size and rates; for H.264 the level (and level 1b's
// constraint flag) of the `avcC` record and of its sequence parameter sets. Needs the movie box at the file's end (as
// the muxer leaves it). 0, or a negative AVERROR code when the file cannot be read or written or
// has no such entry.
int WritePhoneLabel(const std::string& path, const PhoneLabel& label);

// Completes the sound track's sample entry: an AMR wide band entry gets the AMRSpecificBox
// (`damr`) the muxer leaves out. 0 (also when there is nothing to complete), or a negative
// AVERROR code.
int WriteSoundLabel(const std::string& path);

}  // namespace velmora
