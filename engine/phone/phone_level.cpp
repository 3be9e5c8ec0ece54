/*
 * Turns a codec, picture size, frame rate and bit rate into a level by scanning one constant table
 * per codec from weakest to strongest and copying the first row whose limits all hold. Row order
 * is therefore the ranking: the search relies on it to stop at the lowest level, and
 * PhoneLevelRank returns the row index. A rejected request comes back as a default PhoneLevel with
 * found false, so callers test that field first. The functions keep no state between calls.
 */
#include "engine/phone/phone_level.h"

#include "engine/plan/frame_size_rules.h"

#include <iterator>

namespace velmora {
namespace {

constexpr double kSlowClock = 30000.0 / 2002.0;  // 14.985 pictures per second
constexpr double kFullClock = 30000.0 / 1001.0;  // 29.97
// Frame rates arrive as decimal texts ("14.985", "29.97"): a hair over a limit is the limit.
constexpr double kRateSlack = 1.001;

// A zero rate marks a column the search never reaches for that row: levels 10 and 45 turn away
// pictures above QCIF by size before cifRate is read, and smallCustomRate is read only where
// customSizes is set.
struct H263Row {
    int level;
    const char* name;
    int maxWidth, maxHeight;  // largest picture
    bool customSizes;         // custom picture formats (PLUSPTYPE) allowed
    double qcifRate;          // highest picture rate at QCIF and smaller
    double cifRate;           // highest picture rate above QCIF
    double smallCustomRate;   // highest rate at 352 x 240 and smaller (levels 50 and up)
    int64_t maxBitRate;
};

// ITU-T H.263 Annex X, Profile 0, in order of capability.
constexpr H263Row kH263Rows[] = {
    {10, "10", 176, 144, false, kSlowClock, 0, 0, 64000},
    {45, "45", 176, 144, false, kSlowClock, 0, 0, 128000},
    {20, "20", 352, 288, false, kFullClock, kSlowClock, 0, 128000},
    {30, "30", 352, 288, false, kFullClock, kFullClock, 0, 384000},
    {40, "40", 352, 288, false, kFullClock, kFullClock, 0, 2048000},
    {50, "50", 352, 288, true, 60, 50, 60, 4096000},
    {60, "60", 720, 288, true, 60, 50, 60, 8192000},
    {70, "70", 720, 576, true, 60, 50, 60, 16384000},
};

// Levels 0 and 1 share their numeric limits, so `restricted` alone separates them. A 192 x 128
// picture has 96 macroblocks and would fit level 0's count, but it is wider than 176 and so starts
// at level 1.
struct Mpeg4Row {
    const char* name;
    uint8_t indication;
    int macroblocksPerPicture;
    int macroblocksPerSecond;
    int64_t maxBitRate;
    int64_t vbvBits;
    bool restricted;  // level 0 and 0b: at most 176 x 144 and 15 pictures per second
};

// ISO/IEC 14496-2 Annex N, Simple Profile, in order of capability.
constexpr Mpeg4Row kMpeg4Rows[] = {
    {"0", 0x08, 99, 1485, 64000, 163840, true},
    {"1", 0x01, 99, 1485, 64000, 163840, false},
    {"0b", 0x09, 99, 1485, 128000, 327680, true},
    {"2", 0x02, 396, 5940, 128000, 655360, false},
    {"3", 0x03, 396, 11880, 384000, 655360, false},
    {"4a", 0x04, 1200, 36000, 4000000, 1310720, false},
    {"5", 0x05, 1620, 40500, 8000000, 1835008, false},
};

// levelIdc is not unique: 1b and 1.1 both carry 11, and constraintSet3 tells them apart.
struct H264Row {
    const char* name;
    int levelIdc;
    bool constraintSet3;
    int macroblocksPerPicture;
    int macroblocksPerSecond;
    int64_t maxBitRate;  // bit/s, video coding layer
    int64_t cpbBits;     // coded picture buffer, video coding layer
};

// ITU-T H.264 Table A-1, the levels a Baseline phone file needs, in order of capability.
constexpr H264Row kH264Rows[] = {
    {"1", 10, false, 99, 1485, 64000, 175000},
    {"1b", 11, true, 99, 1485, 128000, 350000},
    {"1.1", 11, false, 396, 3000, 192000, 500000},
    {"1.2", 12, false, 396, 6000, 384000, 1000000},
    {"1.3", 13, false, 396, 11880, 768000, 2000000},
    {"2", 20, false, 396, 11880, 2000000, 2000000},
    {"2.1", 21, false, 792, 19800, 4000000, 4000000},
    {"2.2", 22, false, 1620, 20250, 4000000, 4000000},
    {"3", 30, false, 1620, 40500, 10000000, 10000000},
};

// H.263 Annex B: B = 4 Rmax / 29.97 + BPPmaxKb x 1024, BPPmaxKb by the picture format.
int64_t H263BufferBits(int64_t maxBitRate, int width, int height)
{
    // The buffer depends on the picture as well as the level. At 64000 bit/s, 176 x 144 gives 8541
    // + 65536 = 74077 bits; level 20 gives 82619 bits at 176 x 144 but 279227 at 352 x 288.
    const int64_t area = static_cast<int64_t>(width) * height;
    const int bppMaxKb = area <= 176 * 144 ? 64 : area <= 352 * 288 ? 256 : area <= 704 * 576 ? 512 : 1024;
    return static_cast<int64_t>(4.0 * maxBitRate / kFullClock) + bppMaxKb * 1024LL;
}

// `profile` keeps its default of 0, which LabelH263 later writes into the file.
PhoneLevel FromH263Row(const H263Row& row, int width, int height, bool custom)
{
    PhoneLevel level;
    level.found = true;
    level.codec = PhoneCodec::H263;
    level.number = row.level;
    level.name = row.name;
    level.maxBitRate = row.maxBitRate;
    level.bufferBits = H263BufferBits(row.maxBitRate, width, height);
    level.version2 = custom;
    return level;
}

PhoneLevel FromMpeg4Row(const Mpeg4Row& row)
{
    PhoneLevel level;
    level.found = true;
    level.codec = PhoneCodec::Mpeg4;
    // The low bits identify a level but do not rank it: level 0 becomes 8 and 0b becomes 9, while
    // level 5 is 5.
    level.number = row.indication & 0x0f;
    level.name = row.name;
    level.maxBitRate = row.maxBitRate;
    level.bufferBits = row.vbvBits;
    level.indication = row.indication;
    level.restricted = row.restricted;
    return level;
}

PhoneLevel FromH264Row(const H264Row& row)
{
    PhoneLevel level;
    level.found = true;
    level.codec = PhoneCodec::H264;
    level.number = row.levelIdc;
    level.name = row.name;
    level.maxBitRate = row.maxBitRate;
    level.bufferBits = row.cpbBits;
    level.constraintSet3 = row.constraintSet3;
    return level;
}

PhoneLevel LowestH264(int width, int height, double frameRate, int64_t bitRate)
{
    // Partly covered macroblocks count whole, so each side is rounded up: 176 x 144 gives 11 x 9 =
    // 99.
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    for (const H264Row& row : kH264Rows) {
        if (macroblocks > row.macroblocksPerPicture || bitRate > row.maxBitRate)
            continue;
        // Size and rate limits are separate tests: 352 x 288 has the 396 macroblocks level 1.1
        // allows, but at 15 pictures per second it needs 5940 a second against 3000, and so moves
        // on to 1.2.
        if (macroblocks * frameRate > row.macroblocksPerSecond * kRateSlack)
            continue;
        return FromH264Row(row);
    }
    return PhoneLevel{};
}

PhoneLevel LowestH263(int width, int height, double frameRate, int64_t bitRate)
{
    const bool custom = !IsStandardH263Size(width, height);
    const bool qcifOrSmaller = width <= 176 && height <= 144;
    for (const H263Row& row : kH263Rows) {
        if (width > row.maxWidth || height > row.maxHeight || (custom && !row.customSizes))
            continue;
        // At 176 x 144, 25 pictures per second and 100000 bit/s, levels 10 and 45 fail on rate and
        // level 20 is the first to pass.
        double highestRate = qcifOrSmaller ? row.qcifRate : row.cifRate;
        // This overrides the choice above, so at level 50 a 320 x 240 picture may reach 60
        // pictures per second where 352 x 288 stops at 50.
        if (row.customSizes && width <= 352 && height <= 240)
            highestRate = row.smallCustomRate;
        if (frameRate > highestRate * kRateSlack || bitRate > row.maxBitRate)
            continue;
        return FromH263Row(row, width, height, custom);
    }
    return PhoneLevel{};
}

PhoneLevel LowestMpeg4(int width, int height, double frameRate, int64_t bitRate)
{
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    for (const Mpeg4Row& row : kMpeg4Rows) {
        // Width and height are tested here because a macroblock count cannot tell a wide picture
        // from a QCIF one.
        if (row.restricted && (width > 176 || height > 144 || frameRate > 15.0 * kRateSlack))
            continue;
        if (macroblocks > row.macroblocksPerPicture || bitRate > row.maxBitRate)
            continue;
        if (macroblocks * frameRate > row.macroblocksPerSecond * kRateSlack)
            continue;
        return FromMpeg4Row(row);
    }
    return PhoneLevel{};
}

}  // namespace

// LevelMet climbs the table by passing the current level's maxBitRate + 1, which rules out rows
// with the same rate: from MPEG-4 level 0, 64001 skips level 1 and can land on 0b.
PhoneLevel LowestPhoneLevel(PhoneCodec codec, int width, int height, double frameRate, int64_t bitRate)
{
    switch (codec) {
    case PhoneCodec::H263: return LowestH263(width, height, frameRate, bitRate);
    case PhoneCodec::Mpeg4: return LowestMpeg4(width, height, frameRate, bitRate);
    case PhoneCodec::H264: return LowestH264(width, height, frameRate, bitRate);
    }
    return PhoneLevel{};
}

// Compare levels by this rank, not by `number`: H.263 level 45 ranks 1 and level 20 ranks 2. Ranks
// of different codecs are unrelated.
int PhoneLevelRank(const PhoneLevel& level)
{
    if (!level.found)
        return -1;
    if (level.codec == PhoneCodec::H263) {
        for (size_t i = 0; i < std::size(kH263Rows); ++i)
            if (kH263Rows[i].level == level.number)
                return static_cast<int>(i);
    } else if (level.codec == PhoneCodec::Mpeg4) {
        for (size_t i = 0; i < std::size(kMpeg4Rows); ++i)
            if (kMpeg4Rows[i].indication == level.indication)
                return static_cast<int>(i);
    } else {
        for (size_t i = 0; i < std::size(kH264Rows); ++i)
            if (kH264Rows[i].levelIdc == level.number && kH264Rows[i].constraintSet3 == level.constraintSet3)
                return static_cast<int>(i);
    }
    // A level marked found that matches no row also ends here.
    return -1;
}

PhoneLevel WithoutLevelZeroRestrictions(const PhoneLevel& level)
{
    if (level.codec != PhoneCodec::Mpeg4 || !level.restricted)
        return level;
    // 0 has the decoder of 1; 0b the rate of 2.
    const uint8_t wider = level.indication == 0x08 ? 0x01 : 0x02;
    // The whole row is copied, so the buffer may change with the name: 0b to 2 keeps 128000 bit/s
    // but raises the buffer from 327680 to 655360 bits. The result is unrestricted, so calling
    // this again changes nothing.
    for (const Mpeg4Row& row : kMpeg4Rows)
        if (row.indication == wider)
            return FromMpeg4Row(row);
    return level;
}

}  // namespace velmora
