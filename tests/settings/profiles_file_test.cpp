/*
 * Exercises the INI file that holds the user's profiles: listing, adding, overwriting, reading
 * back and deleting them, and the first copy from the shipped file. The fixture gives the tests a
 * path in a temporary folder plus raw byte access, so they can check the file's exact text as well
 * as the values read from it. Profiles are sections numbered from 0, and the count in [common] has
 * to stay in step with them. Where a test makes several changes, each call relies on the count and
 * numbering left by the one before.
 */
#include "settings/profiles_file.h"

#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "settings/shipped_profiles.h"
#include "tests/support/file_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Googletest builds a new fixture for each test, so each starts with an empty folder and no
// profiles.ini.
class ProfilesFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("profiles.ini"); }

    // Replaces the whole file. The QFile closes when it goes out of scope, so the bytes are on
    // disk before the code under test opens the path.
    void writeText(const QByteArray& text) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The marker keeps a file that can't be opened apart from an empty one when a comparison
    // fails.
    QByteArray text() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
};

// The third profile lacks FrameHeight, Framerate and the audio keys on purpose: the delete test
// uses it to show that missing keys are not filled in.
const QByteArray kThreeProfiles = "[common]\nprofiles=3\n\n"
                                  "[Profile0]\nDescription=QCIF\nFrameWidth=176\nFrameHeight=144\nVideoBitrate=64\n"
                                  "AudioBitrate=0\nAudioChannels=0\nAudioFrequency=0\nFramerate=0\n\n"
                                  "[Profile1]\nDescription=CIF\nFrameWidth=352\nFrameHeight=288\nVideoBitrate=256\n"
                                  "AudioBitrate=0\nAudioChannels=0\nAudioFrequency=0\nFramerate=2\n\n"
                                  "[Profile2]\nDescription=Tiny\nFrameWidth=128\nVideoBitrate=48\n\n";

TEST_F(ProfilesFileTest, ProfilesWithoutDescriptionAreSkippedAndTheCountCorrected)
{
    writeText("[common]\nprofiles=3\n[Profile0]\nDescription=A\n[Profile1]\nFrameWidth=176\n"
              "[Profile2]\nDescription=C\n");
    // Listing also writes: Profile1 has no Description, so two of the three sections count, and
    // the stored 3 becomes 2.
    EXPECT_EQ(loadProfileList(path()), (QStringList{"A", "C"}));
    EXPECT_EQ(ini::readInt(path(), "common", "profiles", -1), 2);

    // A wild count lists what is there and costs nothing.
    writeText("[common]\nprofiles=2147483647\n[Profile0]\nDescription=A\n[Profile7]\nDescription=H\n");
    // Profile7 is found although sections 1 to 6 do not exist, so a gap in the numbers does not
    // end the search.
    EXPECT_EQ(loadProfileList(path()), (QStringList{"A", "H"}));
    EXPECT_EQ(ini::readInt(path(), "common", "profiles", -1), 2);

    QFile::remove(path());
    EXPECT_TRUE(loadProfileList(path()).isEmpty());
    EXPECT_FALSE(QFile::exists(path()));  // nothing to correct, nothing written
}

TEST_F(ProfilesFileTest, AddWritesAnEmptyLineBeforeTheNewSection)
{
    writeText("[common]\nprofiles=1\n\n[Profile0]\nDescription=A\nFrameWidth=176\n");
    // The order is width, height, video bit rate, audio quality index, channel index, sample rate
    // index, frame rate index; the text expected below shows where each number goes.
    const ProfileValues v{320, 240, 300, 4, 0, 0, 3};
    // The second argument is the number of the new section. With one profile present it is 1, and
    // the stored count becomes 2.
    ASSERT_TRUE(addProfile(path(), 1, "New one", v));
    EXPECT_EQ(text(),
        "[common]\nprofiles=2\n\n[Profile0]\nDescription=A\nFrameWidth=176\n\n"
        "[Profile1]\nDescription=New one\nFrameWidth=320\nFrameHeight=240\nVideoBitrate=300\n"
        "AudioBitrate=4\nAudioChannels=0\nAudioFrequency=0\nFramerate=3\n");
}

TEST_F(ProfilesFileTest, AddAndSaveEachReplaceTheFileOnce)
{
    writeText("[common]\nprofiles=1\n\n[Profile0]\nDescription=A\nFrameWidth=176\n");
    // The watch starts after writeText, so the direct write that sets up the file is not counted.
    test::FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.isValid());
    ASSERT_TRUE(addProfile(path(), 1, "  New one  ", ProfileValues{320, 240, 300, 4, 0, 0, 3}));
    test::FolderWatch::Counts counts = watch.take("profiles.ini");
    // One rename and no write in place means the new text was completed under another name and
    // then moved over profiles.ini, so a reader finds either the old file or the new one, not half
    // of one. Changing the count and the keys in separate steps would raise these numbers.
    EXPECT_EQ(counts.renamedOnto, 1);
    EXPECT_EQ(counts.writtenInPlace, 0);

    ASSERT_TRUE(writeProfile(path(), 0, "A", ProfileValues{352, 288, 256, 1, 0, 0, 2}));
    // Expecting 1 again relies on take() having started the counts afresh at the previous call.
    counts = watch.take("profiles.ini");
    EXPECT_EQ(counts.renamedOnto, 1);
    EXPECT_EQ(counts.writtenInPlace, 0);
    // The spaces around the name must survive both its own write and the later rewrite of profile
    // 0.
    EXPECT_EQ(loadProfileList(path()), (QStringList{"A", "  New one  "}));
    EXPECT_EQ(readProfile(path(), 0, ProfileValues{}).frameWidth, 352);
}

TEST_F(ProfilesFileTest, AFileWithWindowsLineEndsKeepsThem)
{
    writeText("[common]\r\nprofiles=1\r\n\r\n[Profile0]\r\nDescription=A\r\n");
    ASSERT_TRUE(addProfile(path(), 1, "B", ProfileValues{128, 96, 48, 0, 0, 0, 0}));
    EXPECT_TRUE(text().startsWith("[common]\r\nprofiles=2\r\n\r\n[Profile0]\r\nDescription=A\r\n"
                                  "\r\n[Profile1]\r\nDescription=B\r\nFrameWidth=128\r\n"));
    // With each CR LF pair removed, a newline that remains would be a bare one added by the
    // writer.
    EXPECT_FALSE(text().replace("\r\n", "").contains('\n'));
    EXPECT_EQ(loadProfileList(path()), (QStringList{"A", "B"}));
}

TEST_F(ProfilesFileTest, FrameRateIsWrittenFramerateAndReadFrameRate)
{
    const ProfileValues v{176, 144, 96, 2, 1, 2, 1};
    ASSERT_TRUE(writeProfile(path(), 0, "QCIF", v));
    EXPECT_TRUE(text().contains("\nFramerate=1\n"));
    // This search is case sensitive, so it rules out a second key in the other spelling.
    EXPECT_FALSE(text().contains("FrameRate"));
    const ProfileValues r = readProfile(path(), 0, ProfileValues{});
    EXPECT_EQ(r.frameRateIndex, 1);
    EXPECT_EQ(r.frameWidth, 176);
    EXPECT_EQ(r.frameHeight, 144);
    EXPECT_EQ(r.videoBitrate, 96);
    EXPECT_EQ(r.audioQualityIndex, 2);
    EXPECT_EQ(r.channelIndex, 1);
    EXPECT_EQ(r.sampleRateIndex, 2);

    // Missing keys keep the values given as present.
    writeText("[Profile0]\nDescription=Half\nFrameRate=3\n");
    // These values differ from the ones in the section, so each result shows its source: frame
    // rate index 3 comes from the file, width 160 from here.
    const ProfileValues present{160, 120, 77, 5, 0, 1, 0};
    const ProfileValues half = readProfile(path(), 0, present);
    EXPECT_EQ(half.frameRateIndex, 3);
    EXPECT_EQ(half.frameWidth, 160);
    EXPECT_EQ(half.frameHeight, 120);
    EXPECT_EQ(half.videoBitrate, 77);
    EXPECT_EQ(half.audioQualityIndex, 5);
    EXPECT_EQ(half.sampleRateIndex, 1);
}

// The codec keys are written only when a profile has them: an H.263 or MPEG-4 profile with AMR-NB
// reads as before in every version, and a profile without them has the program's first codecs
// whatever the panel shows.
TEST_F(ProfilesFileTest, CodecKeysAreWrittenOnlyWhenSetAndAbsentMeansTheFirstCodecs)
{
    ProfileValues plain{176, 144, 96, 0, 0, 0, 0};
    ASSERT_TRUE(writeProfile(path(), 0, "QCIF", plain));
    for (const char* key : {"VideoCodec", "SoundCodec", "SoundBitrate", "SoundChannels", "SoundFrequency"})
        EXPECT_FALSE(text().contains(key)) << key;

    ProfileValues feature = plain;
    feature.videoCodec = 2;
    feature.soundCodec = 2;
    feature.soundKbps = 48;
    feature.soundChannels = 2;
    feature.soundRate = 44100;
    ASSERT_TRUE(writeProfile(path(), 1, "QVGA H.264", feature));
    EXPECT_TRUE(text().contains("VideoCodec=2\nSoundCodec=2\nSoundBitrate=48\nSoundChannels=2\nSoundFrequency=44100\n"))
        << text().toStdString();
    // Reading profile 0 with these values present is the real check: its codec keys are absent,
    // and the result must be 0 and not the 2 given here. Other missing keys keep the present
    // value, so the codec fields follow a rule of their own.
    ProfileValues present = feature;  // what the panel shows: H.264 with AAC
    const ProfileValues r = readProfile(path(), 1, present);
    EXPECT_EQ(r.videoCodec, 2);
    EXPECT_EQ(r.soundCodec, 2);
    EXPECT_EQ(r.soundKbps, 48);
    EXPECT_EQ(r.soundChannels, 2);
    EXPECT_EQ(r.soundRate, 44100);
    const ProfileValues old = readProfile(path(), 0, present);
    EXPECT_EQ(old.videoCodec, 0);
    EXPECT_EQ(old.soundCodec, 0);
    EXPECT_EQ(old.soundKbps, 0);
}

TEST_F(ProfilesFileTest, DeleteRenumbersTheRestAndRewritesTheFile)
{
    writeText(kThreeProfiles);
    // The arguments are the current count and the number to remove. Removing 0 of 3 moves CIF from
    // Profile1 to Profile0 and Tiny from Profile2 to Profile1.
    ASSERT_TRUE(deleteProfile(path(), 3, 0));
    // Keys missing from a kept profile stay missing, so applying it still keeps the panel's
    // present values for them.
    EXPECT_EQ(text(),
        "[common]\nprofiles=2\n\n"
        "[Profile0]\nDescription=CIF\nFrameWidth=352\nFrameHeight=288\nVideoBitrate=256\n"
        "AudioBitrate=0\nAudioChannels=0\nAudioFrequency=0\nFramerate=2\n\n"
        "[Profile1]\nDescription=Tiny\nFrameWidth=128\nVideoBitrate=48\n\n");
    // The rewrite goes through a temporary file of this name, which must be gone after a success.
    EXPECT_FALSE(QFile::exists(path() + ".new"));

    // The count passed has to follow the earlier deletions: 2 here, then 1. The last deletion
    // leaves a file with a count of 0, not a missing file.
    ASSERT_TRUE(deleteProfile(path(), 2, 1));
    ASSERT_TRUE(deleteProfile(path(), 1, 0));
    EXPECT_EQ(text(), "[common]\nprofiles=0\n\n");
    EXPECT_TRUE(loadProfileList(path()).isEmpty());
}

TEST_F(ProfilesFileTest, FailedDeleteLeavesTheFileAsItWas)
{
    writeText(kThreeProfiles);
    // A folder in the way of the temporary file makes the rewrite fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("profiles.ini.new"));
    // The inner folder keeps the obstacle from being empty, so an ordinary remove cannot clear it
    // out of the way.
    QDir(dir.path() + "/profiles.ini.new").mkdir("x");
    EXPECT_FALSE(deleteProfile(path(), 3, 1));
    EXPECT_EQ(text(), kThreeProfiles);
}

TEST_F(ProfilesFileTest, FirstUseCopiesTheShippedFileIntoTheDataFolder)
{
    QTemporaryDir data;
    setDataFolder(data.path());
    const QString shipped = programFile("profiles.ini");
    ASSERT_TRUE(QFile::exists(shipped)) << "the build copies resources/dist beside the program";
    // Asking for the path is what makes the copy; no separate call sets up the data folder.
    const QString copy = profilesFilePath();
    EXPECT_EQ(copy, QDir(data.path()).filePath("profiles.ini"));
    ASSERT_TRUE(QFile::exists(copy));
    const QStringList shippedList = loadProfileList(copy);
    EXPECT_GE(shippedList.size(), 3);
    EXPECT_TRUE(QFileInfo(copy).isWritable());

    // Later uses keep the user's file, even an emptied one.
    ASSERT_TRUE(ini::writeInt(copy, "common", "profiles", 0));
    // Setting the count to 0 is enough to empty the list. A second request for the path must not
    // bring the shipped profiles back.
    EXPECT_EQ(profilesFilePath(), copy);
    EXPECT_TRUE(loadProfileList(copy).isEmpty());
    // The data folder is a setting of the whole process, so it is put back before other tests run.
    setDataFolder(QString());
}

// The translation tools find the shipped descriptions in the program's list, not in the file:
// a description added to the file must be added to the list as well.
TEST_F(ProfilesFileTest, EveryShippedDescriptionIsListedForTranslation)
{
    const QStringList shipped = loadProfileList(programFile("profiles.ini"));
    ASSERT_FALSE(shipped.isEmpty());
    // The lists are compared in order, so a description that is merely moved in the file fails as
    // well.
    EXPECT_EQ(shipped, shippedProfileDescriptions());
    // A description the user typed has no translation and is shown unchanged.
    EXPECT_EQ(shownProfileDescription("My own phone"), "My own phone");
}

}  // namespace
}  // namespace velmora
