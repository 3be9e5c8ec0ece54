#pragma once
// The decoder levels a phone file is held to and labelled with: H.263 Profile 0 (Annex X),
// MPEG-4 Visual Simple Profile (ISO/IEC 14496-2 Annex N) and H.264 Baseline Profile (ITU-T H.264
// Table A-1). From the picture size, frame rate and
// asked bit rate, the lowest level whose decoder plays the stream, with the peak rate and the
// decoder buffer the rate control must respect. Plain arithmetic, no I/O.
#include <cstdint>
#include <string>

namespace velmora {

enum class PhoneCodec { H263, Mpeg4, H264 };

struct PhoneLevel {
    bool found = false;     // false: no level of the table takes these settings
    PhoneCodec codec = PhoneCodec::H263;
    int number = 0;         // H.263: 10, 45, 20 ... 70; MPEG-4: the indication's low bits;
                            // H.264: level_idc (10, 11, 12 ... 30; 11 also for 1b)
    const char* name = "";  // "10", "45" ... for H.263; "0", "1", "0b", "2" ... for MPEG-4;
                            // "1", "1b", "1.1" ... "3" for H.264
    int64_t maxBitRate = 0; // bit/s the level's decoder takes at most
    int64_t bufferBits = 0; // the level's decoder buffer (H.263 HRD size, MPEG-4 VBV size)
    int profile = 0;        // H.263 profile (0, Baseline)
    uint8_t indication = 0; // MPEG-4 profile_and_level_indication
    bool version2 = false;  // H.263 at a custom picture size: the stream uses PLUSPTYPE
    bool constraintSet3 = false;  // H.264 level 1b: level_idc 11 with constraint_set3_flag
    // MPEG-4 levels 0 and 0b also forbid motion vector ranges beyond f_code 1 and an intra DC
    // threshold other than 0; the label falls back a level when the stream uses them.
    bool restricted = false;
};

// The lowest level for the settings; found is false when even the highest does not take them.
PhoneLevel LowestPhoneLevel(PhoneCodec codec, int width, int height, double frameRate, int64_t bitRate);

// Where the level stands in its codec's order of capability (0 for the lowest); -1 when not found.
int PhoneLevelRank(const PhoneLevel& level);

// The level for an MPEG-4 level-0 or 0b choice whose stream turned out to use what those levels
// forbid: 0 becomes 1, 0b becomes 2; any other level is returned as it is.
PhoneLevel WithoutLevelZeroRestrictions(const PhoneLevel& level);

}  // namespace velmora
