// The lowest decoder level for a phone file's settings.
#include <gtest/gtest.h>

#include <string>

#include "engine/phone/phone_level.h"

namespace velmora {
namespace {

// Runs a table of phone settings through LowestPhoneLevel, then checks the step away from the two
// restricted MPEG-4 levels. Each row gives codec, picture size, picture rate and bit rate, and one
// parameterised test compares the level's name and the version2 flag with the values written in
// the row. The last test needs no table: it looks up two levels by their settings and passes the
// results to WithoutLevelZeroRestrictions.
struct LevelCase {
    PhoneCodec codec;
    int width, height;
    double frameRate;
    int64_t bitRate;
    const char* level;  // "" when no level takes the settings
    bool version2;
};

class LowestPhoneLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LowestPhoneLevelTest, IsTheFirstLevelInOrderThatTakesSizeRateAndBitRate)
{
    const LevelCase& c = GetParam();
    const PhoneLevel level = LowestPhoneLevel(c.codec, c.width, c.height, c.frameRate, c.bitRate);
    // The name is read only when a level was found, so a row with "" expects the search to fail.
    EXPECT_EQ(level.found ? std::string(level.name) : std::string(), c.level);
    // Compared even when no level is found: the 800x600 rows expect false here too.
    EXPECT_EQ(level.version2, c.version2);
    if (level.found) {
        EXPECT_LE(c.bitRate, level.maxBitRate);
        EXPECT_GT(level.bufferBits, 0);
    }
}

constexpr PhoneCodec H263 = PhoneCodec::H263;
constexpr PhoneCodec Mpeg4 = PhoneCodec::Mpeg4;

// MPEG-4 128x96 at 25 pictures per second is 48 macroblocks, or 1200 a second; its 118000 bit/s is
// what rules out a 64000 bit/s level.
INSTANTIATE_TEST_SUITE_P(Table, LowestPhoneLevelTest,
    ::testing::Values(
        // The shipped profiles and the default settings.
        LevelCase{H263, 128, 96, 25, 118000, "20", false}, LevelCase{H263, 176, 144, 14.985, 96000, "45", false},
        LevelCase{H263, 176, 144, 25, 128000, "20", false}, LevelCase{H263, 128, 96, 14.985, 48000, "10", false},
        LevelCase{H263, 352, 288, 25, 384000, "30", false}, LevelCase{H263, 320, 240, 25, 320000, "50", true},
        LevelCase{H263, 176, 144, 14.985, 64000, "10", false},
        // Edges: 15 fps is over level 10's 14.985; CIF at 14.985 fits level 20, at 25 needs 30.
        LevelCase{H263, 176, 144, 15.5, 64000, "20", false}, LevelCase{H263, 352, 288, 14.985, 128000, "20", false},
        LevelCase{H263, 352, 288, 29.97, 400000, "40", false}, LevelCase{H263, 160, 120, 10, 40000, "50", true},
        LevelCase{H263, 704, 576, 25, 1000000, "70", false}, LevelCase{H263, 800, 600, 25, 500000, "", false},
        LevelCase{Mpeg4, 176, 144, 14.985, 64000, "0", false}, LevelCase{Mpeg4, 176, 144, 14.985, 96000, "0b", false},
        LevelCase{Mpeg4, 176, 144, 25, 64000, "2", false}, LevelCase{Mpeg4, 128, 96, 25, 118000, "2", false},
        LevelCase{Mpeg4, 352, 288, 25, 384000, "3", false}, LevelCase{Mpeg4, 320, 240, 25, 320000, "3", false},
        LevelCase{Mpeg4, 640, 480, 25, 1000000, "4a", false}, LevelCase{Mpeg4, 720, 576, 25, 5000000, "5", false},
        LevelCase{Mpeg4, 800, 600, 30, 1000000, "", false}));

TEST(PhoneLevelTest, LevelZeroFallsBackToTheLevelWithItsDecoderButNotItsRestrictions)
{
    const PhoneLevel zero = LowestPhoneLevel(PhoneCodec::Mpeg4, 176, 144, 14.985, 64000);
    const PhoneLevel zeroB = LowestPhoneLevel(PhoneCodec::Mpeg4, 176, 144, 14.985, 96000);
    EXPECT_EQ(zero.indication, 0x08);
    EXPECT_EQ(zeroB.indication, 0x09);
    EXPECT_EQ(WithoutLevelZeroRestrictions(zero).indication, 0x01);
    EXPECT_EQ(WithoutLevelZeroRestrictions(zeroB).indication, 0x02);
    // The replacement must still carry the bit rate that led to 0x09, so a fallback to a 64000
    // bit/s level would fail here.
    EXPECT_GE(WithoutLevelZeroRestrictions(zeroB).maxBitRate, 96000);
}

}  // namespace
}  // namespace velmora
