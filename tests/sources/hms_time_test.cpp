// Time texts of the list and the movie editor.
#include "sources/hms_time.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HmsTime, FormatsWholeSeconds)
{
    EXPECT_EQ(FormatHms(0), "00:00:00");
    EXPECT_EQ(FormatHms(30), "00:00:30");
    EXPECT_EQ(FormatHms(3723), "01:02:03");
    // The hour field grows to three digits instead of wrapping, so this text has nine characters,
    // a length the parser refuses.
    EXPECT_EQ(FormatHms(100 * 3600 + 59), "100:00:59");
}

TEST(HmsTime, ParsesOnlyEightCharacterTimes)
{
    struct Case {
        const char* text;
        int seconds;
    };
    const Case cases[] = {
        {"00:00:00", 0},
        {"01:02:03", 3723},
        {"00:99:99", 99 * 60 + 99},  // minutes and seconds are not limited to 59
        {"99:59:59", 99 * 3600 + 59 * 60 + 59},
        {"1:00:00", -1},  // seven characters
        {"001:00:00", -1},
        {"", -1},
        {"00-00-00", -1},
        {"00:0a:00", -1},
        {"00:00: 1", -1},
        {"+0:00:00", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHms(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(HmsTime, ParseReadsBackWhatFormatWrites)
{
    // 59 and 60, then 3599 and 3600, straddle the minute and hour carries. 359999 is 99:59:59, the
    // largest value whose text still has eight characters; one second more could be written but
    // not read back.
    for (int s : {0, 59, 60, 3599, 3600, 86399, 359999})
        EXPECT_EQ(ParseHms(FormatHms(s)), s);
}

}  // namespace
}  // namespace velmora
