/*
 * Checks the exact sentences that tell a user which phones can play an output. The first test
 * sends codec, picture size, frame rate and bit rate through LowestPhoneLevel and turns the level
 * it returns into text. The second gives a whole OutputSettings to the other overload of
 * phoneReachText, which also looks at the sound codec. Both compare complete strings, so a change
 * of wording has to be made here too.
 */
#include "settings/phone_reach.h"

#include "settings/output_settings.h"
#include "settings/output_tables.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PhoneReachTest, ReachIsOneShortLineThatNamesTheCodecAndLevel)
{
    // bitRate is in bit/s here, while OutputSettings holds kbit/s: 256000 in the 320 x 240 row at
    // 15 frames and videoBitrate 256 in the next test give the same sentence.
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
        {PhoneCodec::H264, 176, 144, 14.985, 96000, "H.264 Baseline level 1b: plays on every phone that plays H.264"},
        {PhoneCodec::H264, 320, 240, 15, 256000,
            "H.264 Baseline level 1.2: plays on most phones sold since about 2007"},
        {PhoneCodec::H264, 320, 240, 25, 400000,
            "H.264 Baseline level 1.3: plays on most phones sold since about 2007"},
        {PhoneCodec::H264, 640, 480, 25, 1000000,
            "H.264 Baseline level 3: plays on smartphones and 4G feature phones"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phoneReachText(LowestPhoneLevel(c.codec, c.width, c.height, c.frameRate, c.bitRate)),
            QString::fromLatin1(c.text))
            << c.width << "x" << c.height;
}

// The whole tip: the video's level, then, for a sound codec beyond AMR-NB, who plays the sound.
TEST(PhoneReachTest, TheTipNamesTheSoundCodecWhereItIsNotAmrNarrowBand)
{
    OutputSettings settings;
    settings.frameWidth = 320;
    settings.frameHeight = 240;
    settings.frameRate = 15;
    settings.videoBitrate = 256;
    settings.videoCodecIndex = kCodecH264;
    // soundCodecIndex still has its default here, and the tip then says nothing about sound.
    EXPECT_EQ(phoneReachText(settings), "H.264 Baseline level 1.2: plays on most phones sold since about 2007");
    // Only this field changes between the two checks, so the part after the semicolon comes from
    // the sound codec alone.
    settings.soundCodecIndex = 2;
    EXPECT_EQ(phoneReachText(settings),
        "H.264 Baseline level 1.2: plays on most phones sold since about 2007; the sound, AAC-LC, plays on most "
        "phones sold since about 2005 and on every smartphone");
}

}  // namespace
}  // namespace velmora
