/*
 * Checks the one-line text about where a clip plays by passing the lowest phone level found for a
 * codec, size, rate and bit rate straight into the text function.
 */
#include "settings/phone_reach.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PhoneReachTest, ReachIsOneShortLineThatNamesTheCodecAndLevel)
{
    const struct {
        PhoneCodec codec;
        int width, height;
        double frameRate;
        int64_t bitRate;
        const char* text;
    } cases[] = {
        {PhoneCodec::H263, 176, 144, 14.985, 64000, "H.263 level 10: plays on every 3GPP phone"},
        {PhoneCodec::H263, 320, 240, 25, 320000,
            "H.263 version 2, level 50: only phones that list it; MPEG-4 plays on more"},
        {PhoneCodec::Mpeg4, 176, 144, 14.985, 64000, "MPEG-4 level 0: plays on every phone that plays MPEG-4"},
        {PhoneCodec::Mpeg4, 352, 288, 25, 384000, "MPEG-4 level 3: only phones that list it"},
        {PhoneCodec::Mpeg4, 1920, 1080, 30, 20000000, "Beyond every phone level: only computers play it"},
    };
    // The size joins the failure message to help tell the rows apart; 1920x1080 at 20000000, for
    // example, must fit no level and get the computers-only text.
    for (const auto& c : cases)
        EXPECT_EQ(phoneReachText(LowestPhoneLevel(c.codec, c.width, c.height, c.frameRate, c.bitRate)),
            QString::fromLatin1(c.text))
            << c.width << "x" << c.height;
}

}  // namespace
}  // namespace velmora
