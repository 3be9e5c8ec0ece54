/*
 * Pins down how the converter's settings travel between the OutputSettings struct and
 * Settings.ini. The fixture points the data folder at a temporary one, so the path functions
 * resolve there and the user's own file is not touched. One group of tests feeds hand-written text
 * to the reader and checks how missing, damaged or contradictory values fall back; another writes
 * a struct, reads it again and compares fields or exact bytes. Further tests cover setting aside a
 * file that is no settings file, and the version line, which comes from an ini file of its own.
 */
#include "settings/settings_file.h"
#include "settings/unreadable_file.h"

#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "settings/output_tables.h"
#include "tests/support/file_watch.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // This runs before each test body, so path() already points into the temporary folder when the
    // test starts.
    void SetUp() override { setDataFolder(dir.path()); }
    // TearDown runs before the fixture's members are destroyed, so the program stops using the
    // folder before it is deleted.
    void TearDown() override { setDataFolder(QString()); }

    QString path() const { return settingsFilePath(); }

    // The file is emptied on opening, so tests that loop over cases start each one without keys
    // left by the case before.
    void writeText(const QByteArray& text) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
};

TEST_F(SettingsFileTest, WithoutAFileEverySettingHasItsFirstStartValue)
{
    EXPECT_EQ(settingsFilePath(), QDir(dir.path()).filePath("Settings.ini"));
    // The second argument is the number of profiles that exist; the reader needs it to keep the
    // profile index inside the list.
    const OutputSettings s = readSettingsFile(path(), 3);
    EXPECT_EQ(s.aspectRatio, 1);
    EXPECT_FALSE(s.shutDown);
    EXPECT_EQ(s.outputFolder, QDir::homePath() + "/Velmora3GPFolder/");
    EXPECT_EQ(s.profileIndex, 0);
    EXPECT_EQ(s.resolutionIndex, 0);
    EXPECT_EQ(s.frameWidth, 128);
    EXPECT_EQ(s.frameHeight, 96);
    EXPECT_EQ(s.videoCodecIndex, kCodecH263);
    EXPECT_EQ(s.frameRateIndex, 2);
    // The rate follows from the index: these tests expect 14.985 for index 0, 25 for index 2 and
    // 29.97 for index 3.
    EXPECT_DOUBLE_EQ(s.frameRate, 25.0);
    EXPECT_EQ(s.videoBitrate, 118);
    EXPECT_FALSE(s.keepAspect);
    EXPECT_EQ(s.audioQualityIndex, 0);
    // A bitrate looked up from the quality index: index 0 gives 12 here, and index 14 gives 384 in
    // the round trip below.
    EXPECT_EQ(s.audioBitrate, 12);
    EXPECT_EQ(s.channelIndex, 0);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.sampleRateIndex, 0);
    EXPECT_EQ(s.sampleRate, 8000);
    EXPECT_EQ(s.outputTypeIndex, 0);
    EXPECT_STREQ(outputExtension(s), ".3gp");
    EXPECT_EQ(s.volume, 100);
    EXPECT_FALSE(s.twoPass);
    EXPECT_EQ(s.fileNumber, 20005);
    EXPECT_FALSE(QFile::exists(path()));  // reading creates nothing

    // No profiles: no profile is current.
    EXPECT_EQ(readSettingsFile(path(), 0).profileIndex, -1);
}

TEST_F(SettingsFileTest, ReadCases)
{
    // The check is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case {
        const char* name;
        const char* text;
        int profileCount;
        void (*check)(const OutputSettings&);
    };
    const Case cases[] = {
        {"wide frame forces MPEG-4",
            "[Resolution Index]\nResolution Index=3\n[Resolution Width]\nResolution Width=720\n"
            "[Resolution Height]\nResolution Height=144\n[Video Codec Index]\nVideo Codec Index=0\n",
            3,
            [](const OutputSettings& s) {
                // The file asks for codec 0 with a 720 pixel wide frame. The size is kept and the
                // codec gives way, so the stored codec index is not the last word on the codec in
                // use.
                EXPECT_EQ(s.resolutionIndex, 3);
                EXPECT_EQ(s.frameWidth, 720);
                EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);
            }},
        {"resolution index without width starts at the smallest width the codec takes",
            "[Resolution Index]\nResolution Index=9\n[Resolution Height]\nResolution Height=288\n", 3,
            [](const OutputSettings& s) {
                // The index is kept although the width that belongs to it is missing; only the
                // width is repaired, and the stored height of 288 is used.
                EXPECT_EQ(s.resolutionIndex, 9);
                EXPECT_EQ(s.frameWidth, 128);  // width 0 cannot be encoded
                EXPECT_EQ(s.frameHeight, 288);
                EXPECT_EQ(s.videoCodecIndex, kCodecH263);
            }},
        {"size without resolution index is ignored",
            "[Resolution Width]\nResolution Width=720\n[Resolution Height]\nResolution Height=576\n", 3,
            [](const OutputSettings& s) {
                // The resolution index decides whether the size keys count at all. Without it
                // 720x576 is dropped for 128x96, and since the codec is judged by the size in use,
                // it stays H.263.
                EXPECT_EQ(s.frameWidth, 128);
                EXPECT_EQ(s.frameHeight, 96);
                EXPECT_EQ(s.videoCodecIndex, kCodecH263);
            }},
        {"profile index beyond the list takes the last profile", "[Profiles Index]\nProfiles Index=5\n", 3,
            [](const OutputSettings& s) { EXPECT_EQ(s.profileIndex, 2); }},
        {"negative profile index takes the first profile", "[Profiles Index]\nProfiles Index=-4\n", 3,
            [](const OutputSettings& s) { EXPECT_EQ(s.profileIndex, 0); }},
        {"empty values and names in other cases",
            "[video bitrate]\nVIDEO BITRATE=\n[temp folder]\ntemp folder=\n"
            "[FRAMERATE INDEX]\nframerate index=3\n[audio resample frequence]\nfrequence index=2\n"
            "[Channels Index]\nChannels Index=1\n",
            3,
            [](const OutputSettings& s) {
                // A key with nothing after the equals sign is treated like a missing key, so it
                // takes the first start value and not 0 or an empty folder. The other lines show
                // that section and key names match in any case.
                EXPECT_EQ(s.videoBitrate, 118);
                EXPECT_EQ(s.outputFolder, defaultOutputFolder());
                EXPECT_DOUBLE_EQ(s.frameRate, 29.97);
                EXPECT_EQ(s.sampleRateIndex, 2);
                EXPECT_EQ(s.sampleRate, 48000);
                EXPECT_EQ(s.channels, 2);
            }},
        {"junk, huge numbers and indices outside the tables",
            "\x01\x02 garbage\n[Resolution Index]\nResolution Index=99999999999\n"
            "[Resolution Width]\nResolution Width=abc\n[Resolution Height]\nResolution Height=-5\n"
            "[Video Codec Index]\nVideo Codec Index=7\n[Framerate Index]\nFramerate Index=-1\n"
            "[Audio Bitrate]\nAudio Bitrate Index=15\n[Channels Index]\nChannels Index=2\n"
            "[Audio Resample Frequence]\nFrequence Index=3\n[Output Type]\nOutput Type Index=2\n"
            "[Volume]\nVolume=5000\n[Video File Number]\nVideo File Number=12xyz\n"
            "[2 Pass Encode]\n2 Pass Encode=yes\n[Keep Aspect]\nKeep Aspect=7\n",
            3,
            [](const OutputSettings& s) {
                // 99999999999 does not fit a 32-bit int, so the index falls back to 0 and is not a
                // wrapped number.
                EXPECT_EQ(s.resolutionIndex, 0);
                EXPECT_EQ(s.frameWidth, 128);  // 0 x -5 cannot be encoded
                EXPECT_EQ(s.frameHeight, 96);
                EXPECT_EQ(s.videoCodecIndex, kCodecH263);
                EXPECT_EQ(s.frameRateIndex, 2);
                // The stored 15 lies one above the index 14 that the round trip uses, so this
                // tests the upper edge of the table; Channels Index=2, Frequence Index=3 and
                // Output Type Index=2 do the same for theirs.
                EXPECT_EQ(s.audioQualityIndex, 0);
                EXPECT_EQ(s.audioBitrate, 12);
                EXPECT_EQ(s.channelIndex, 0);
                EXPECT_EQ(s.sampleRateIndex, 0);
                EXPECT_EQ(s.outputTypeIndex, 0);
                EXPECT_EQ(s.volume, 100);        // out of range: its default, not the nearest
                EXPECT_EQ(s.fileNumber, 20005);  // "12xyz" is no number
                EXPECT_FALSE(s.twoPass);         // "yes" reads as 0
                // Any number other than 0 counts as on, so 7 switches it on, while the word "yes"
                // above is no number and leaves its flag off.
                EXPECT_TRUE(s.keepAspect);
            }},
        {"unreadable volume and a width no size box offers take their defaults",
            "[Volume]\nVolume=abc\n[Resolution Index]\nResolution Index=0\n[Resolution Width]\n"
            "Resolution Width=100000\n[Resolution Height]\nResolution Height=96\n",
            3,
            [](const OutputSettings& s) {
                EXPECT_EQ(s.volume, 100);  // not 0: an unreadable volume must not mute
                // A width of 100000 is replaced as a whole and not cut down to the widest allowed
                // one. The codec below stays H.263, so the wide frame rule does not see the
                // rejected width.
                EXPECT_EQ(s.frameWidth, 128);
                EXPECT_EQ(s.frameHeight, 96);
                EXPECT_EQ(s.videoCodecIndex, kCodecH263);
            }},
    };
    for (const Case& c : cases) {
        // The checks run inside shared lambdas, so without the trace a failure would not say which
        // row it came from.
        SCOPED_TRACE(c.name);
        writeText(c.text);
        c.check(readSettingsFile(path(), c.profileCount));
    }
}

TEST_F(SettingsFileTest, AFileThatIsNoSettingsFileIsSetAsideUnderADatedName)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool setAside;
    };
    QByteArray binary(4096, '\0');
    // 37 is odd, so the low byte of i * 37 runs through all 256 values before it repeats; the 4096
    // bytes hold each value 16 times, zero bytes and line ends among them.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 37);
    // The oversized row begins with a valid section and then adds 2 << 20, or 2097152, filler
    // bytes, so its size and not its opening is what condemns it. The last row shows that junk
    // before a section, and blanks around its name, are accepted.
    const Case cases[] = {
        {"binary bytes", binary, true},
        {"far too large", QByteArray("[Volume]\nVolume=50\n") + QByteArray(2 << 20, 'x'), true},
        {"text without a section", "Volume=50\nshutdown=1\n", true},
        {"empty", "", true},
        {"a settings file", "[Volume]\nVolume=50\n", false},
        {"a section after junk lines", "junk\n  [Volume]  \nVolume=50\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A kept file from an earlier row would push the next one to a name ending in -2, and the
        // exact name check below would fail.
        for (const QString& old : QDir(QFileInfo(path()).path()).entryList({"*.unreadable-*"}))
            QFile::remove(QFileInfo(path()).dir().filePath(old));
        writeText(c.bytes);
        // The result is the new path of a file that was moved away, or an empty string when the
        // file stays where it is.
        const QString keptAs = SetAsideIfUnreadable(path());
        EXPECT_EQ(!keptAs.isEmpty(), c.setAside);
        if (!c.setAside) {
            EXPECT_TRUE(QFileInfo::exists(path()));
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(path())) << "the defaults apply";
        EXPECT_EQ(keptAs, path() + ".unreadable-" + QDate::currentDate().toString(Qt::ISODate));
        QFile kept(keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes) << "nothing of the file is lost";
    }
    // A second unreadable file on the same day does not replace the first one kept.
    writeText("no section");
    const QString first = SetAsideIfUnreadable(path());
    writeText("no section either");
    const QString second = SetAsideIfUnreadable(path());
    // The number goes after the date, so both names still match the *.unreadable-* pattern.
    EXPECT_EQ(second, first + "-2");
}

TEST_F(SettingsFileTest, EverySettingSurvivesAWriteAndARead)
{
    OutputSettings s;
    s.aspectRatio = 0;
    s.shutDown = true;
    s.outputFolder = QStringLiteral("/tmp/out dir/Vidéos/");
    s.profileIndex = 1;
    s.resolutionIndex = 10;
    s.frameWidth = 720;
    s.frameHeight = 480;
    s.videoCodecIndex = kCodecMpeg4;
    // Index and value must be set as a matching pair. Only the index goes into the file, and the
    // reader works out frame rate, audio bitrate, channels and sample rate from it, so a pair that
    // disagrees would not come back as written.
    s.frameRateIndex = 0;
    s.frameRate = 14.985;
    s.videoBitrate = 1500;
    s.keepAspect = true;
    s.audioQualityIndex = 14;
    s.audioBitrate = 384;
    s.channelIndex = 1;
    s.channels = 2;
    s.sampleRateIndex = 1;
    s.sampleRate = 44100;
    s.outputTypeIndex = 1;
    s.volume = 150;
    s.twoPass = false;  // unlike "Shutdown Computer" and "Keep Aspect", so a key mix-up shows
    s.fileNumber = 20009;
    s.sizeLimitKb = 300;
    ASSERT_TRUE(writeSettingsFile(path(), s));

    // The count of 2 keeps the stored profile index 1 in range; with a count of 1 it would be
    // clamped to 0.
    const OutputSettings r = readSettingsFile(path(), 2);
    EXPECT_EQ(r.aspectRatio, 0);
    EXPECT_TRUE(r.shutDown);
    EXPECT_EQ(r.outputFolder, s.outputFolder);
    EXPECT_EQ(r.profileIndex, 1);
    EXPECT_EQ(r.resolutionIndex, 10);
    EXPECT_EQ(r.frameWidth, 720);
    EXPECT_EQ(r.frameHeight, 480);
    EXPECT_EQ(r.videoCodecIndex, kCodecMpeg4);
    EXPECT_EQ(r.frameRateIndex, 0);
    EXPECT_DOUBLE_EQ(r.frameRate, 14.985);
    EXPECT_EQ(r.videoBitrate, 1500);
    EXPECT_TRUE(r.keepAspect);
    EXPECT_EQ(r.audioQualityIndex, 14);
    EXPECT_EQ(r.audioBitrate, 384);
    EXPECT_EQ(r.channelIndex, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.sampleRateIndex, 1);
    EXPECT_EQ(r.sampleRate, 44100);
    EXPECT_EQ(r.outputTypeIndex, 1);
    EXPECT_EQ(r.volume, 150);
    EXPECT_FALSE(r.twoPass);
    EXPECT_EQ(r.sizeLimitKb, 300);
    EXPECT_EQ(r.fileNumber, 20009);

    // A fresh file holds one section per value, in the order they are written.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Section names are part of the file format and do not always match the field: the output
    // folder is stored under Temp Folder. The accented letter is written as the two UTF-8 bytes c3
    // a9. Subtitles, Phone Loudness and Add Files Folder do not appear, because they were left at
    // their defaults.
    const QByteArray expected =
        "[Aspect Ratio]\nAspect Ratio=0\n[Shutdown Computer]\nShutdown Computer=1\n"
        "[Temp Folder]\nTemp Folder=/tmp/out dir/Vid\xc3\xa9os/\n[Profiles Index]\nProfiles Index=1\n"
        "[Resolution Index]\nResolution Index=10\n[Resolution Width]\nResolution Width=720\n"
        "[Resolution Height]\nResolution Height=480\n[Video Codec Index]\nVideo Codec Index=1\n"
        "[Framerate Index]\nFramerate Index=0\n[Video Bitrate]\nVideo Bitrate=1500\n"
        "[Keep Aspect]\nKeep Aspect=1\n[Audio Bitrate]\nAudio Bitrate Index=14\n"
        "[Channels Index]\nChannels Index=1\n[Audio Resample Frequence]\nFrequence Index=1\n"
        "[Output Type]\nOutput Type Index=1\n[Volume]\nVolume=150\n[2 Pass Encode]\n"
        "2 Pass Encode=0\n[Video File Number]\nVideo File Number=20009\n"
        "[Size Limit]\nSize Limit=300\n";
    EXPECT_EQ(f.readAll(), expected);
}

TEST_F(SettingsFileTest, TheSubtitleChoiceAndPhoneLoudnessHaveSectionsOfTheirOwnOnceChosen)
{
    // The language is needed as well as the choice, since a language choice without one reads back
    // as Off.
    OutputSettings s;
    s.phoneLoudness = true;
    s.subtitleChoice = kSubtitleLanguage;
    s.subtitleLanguage = QStringLiteral("spa");
    ASSERT_TRUE(writeSettingsFile(path(), s));
    OutputSettings r = readSettingsFile(path(), 2);
    EXPECT_EQ(r.subtitleChoice, kSubtitleLanguage);
    EXPECT_EQ(r.subtitleLanguage, "spa");
    EXPECT_TRUE(r.phoneLoudness);

    // Turned off again, the section stays and says so.
    r.subtitleChoice = kSubtitlesOff;
    r.phoneLoudness = false;
    ASSERT_TRUE(writeSettingsFile(path(), r));
    // Were the sections simply left out when turned off, a save that keeps lines it does not know
    // could leave the old choice standing in the file.
    EXPECT_EQ(readSettingsFile(path(), 2).subtitleChoice, kSubtitlesOff);
    EXPECT_FALSE(readSettingsFile(path(), 2).phoneLoudness);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.contains("[Subtitles]\nSubtitles Choice=0\n"));
    EXPECT_TRUE(written.contains("[Phone Loudness]\nPhone Loudness=0\n"));

    // A choice the box does not have, or a language choice without its language, is Off.
    for (const char* text : {"[Subtitles]\nSubtitles Choice=7\n", "[Subtitles]\nSubtitles Choice=3\n",
             "[Subtitles]\nSubtitles Choice=first\n"}) {
        // The three texts are a number outside the choices, the language choice with no language
        // key, and a word that is no number.
        writeText(text);
        EXPECT_EQ(readSettingsFile(path(), 2).subtitleChoice, kSubtitlesOff) << text;
    }
}

// Fields of one type that a reader could take from each other's keys: over these rows (and the
// full round trip above) no two of them hold the same sequence of values.
TEST_F(SettingsFileTest, LookAlikeFieldsComeFromTheirOwnKeys)
{
    // A value read from a neighbour's key shows up only where the two differ. Over the three rows
    // shutDown is on, off, off; keepAspect is on, on, off; and twoPass is off, on, on, so each
    // pair of flags differs in at least one row.
    struct Row {
        bool shutDown, keepAspect, twoPass;
        int aspectRatio, channelIndex, outputTypeIndex, videoCodecIndex, profileIndex;
        int frameRateIndex, sampleRateIndex, audioQualityIndex;
    };
    const Row rows[] = {
        {true, true, false, 0, 1, 1, kCodecMpeg4, 1, 0, 1, 14},
        {false, true, true, 1, 0, 1, kCodecH263, 0, 3, 2, 5},
        {false, false, true, 1, 1, 0, kCodecH263, 1, 1, 0, 9},
    };
    for (const Row& row : rows) {
        OutputSettings s;
        s.shutDown = row.shutDown;
        s.keepAspect = row.keepAspect;
        s.twoPass = row.twoPass;
        s.aspectRatio = row.aspectRatio;
        s.channelIndex = row.channelIndex;
        s.outputTypeIndex = row.outputTypeIndex;
        s.videoCodecIndex = row.videoCodecIndex;
        s.profileIndex = row.profileIndex;
        s.frameRateIndex = row.frameRateIndex;
        s.sampleRateIndex = row.sampleRateIndex;
        s.audioQualityIndex = row.audioQualityIndex;
        s.resolutionIndex = 2;
        // A save keeps what is already in the file, so it is removed to make each row start fresh.
        // The second half of the condition lets the first row pass, when there is nothing to
        // remove.
        ASSERT_TRUE(QFile::remove(path()) || !QFile::exists(path()));
        ASSERT_TRUE(writeSettingsFile(path(), s));
        const OutputSettings r = readSettingsFile(path(), 2);
        // The loop variable is a reference into the array, so subtracting the array's start gives
        // the row number.
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        EXPECT_EQ(r.shutDown, row.shutDown);
        EXPECT_EQ(r.keepAspect, row.keepAspect);
        EXPECT_EQ(r.twoPass, row.twoPass);
        EXPECT_EQ(r.aspectRatio, row.aspectRatio);
        EXPECT_EQ(r.channelIndex, row.channelIndex);
        EXPECT_EQ(r.outputTypeIndex, row.outputTypeIndex);
        EXPECT_EQ(r.videoCodecIndex, row.videoCodecIndex);
        EXPECT_EQ(r.profileIndex, row.profileIndex);
        EXPECT_EQ(r.frameRateIndex, row.frameRateIndex);
        EXPECT_EQ(r.sampleRateIndex, row.sampleRateIndex);
        EXPECT_EQ(r.audioQualityIndex, row.audioQualityIndex);
    }
}

TEST_F(SettingsFileTest, ASaveReplacesTheFileOnceAndKeepsLinesItDoesNotChange)
{
    // A file from an earlier version: a comment in Latin-1 and a key of its own stay as they were.
    const QByteArray foreign = "; gespeichert f\xfcr Vid\xe9os\n[Old Key]\nOld Key=caf\xe9\n";
    // The single bytes fc and e9 are Latin-1 letters and not valid UTF-8. A save that decoded the
    // whole file and encoded it again would change them, and the byte comparison below would catch
    // that.
    writeText(foreign + "[Volume]\nVolume=80\n");
    OutputSettings s = readSettingsFile(path(), 0);
    s.volume = 120;
    // The blanks at both ends belong to the path; a reader or writer that trimmed the value would
    // return a different folder.
    s.outputFolder = QStringLiteral(" /tmp/edge blanks/ ");
    s.fileNumber = 30000;

    // The watch begins after the setup text is written, so the counts below belong to the save
    // alone.
    test::FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.isValid());
    ASSERT_TRUE(writeSettingsFile(path(), s));
    const test::FolderWatch::Counts counts = watch.take("Settings.ini");
    EXPECT_EQ(counts.renamedOnto, 1) << "every value in one replace of the file";
    EXPECT_EQ(counts.writtenInPlace, 0);

    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The new volume takes the place of the old line and the section stays where it was; sections
    // the file lacked must come after this prefix.
    EXPECT_TRUE(written.startsWith(foreign + "[Volume]\nVolume=120\n")) << written.constData();
    const OutputSettings r = readSettingsFile(path(), 0);
    EXPECT_EQ(r.volume, 120);
    EXPECT_EQ(r.outputFolder, s.outputFolder);
    EXPECT_EQ(r.fileNumber, 30000);
    // Hidden files are listed too, so a temporary file left behind by the save would be noticed
    // even under a name with a leading dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
}

TEST_F(SettingsFileTest, TheAddFilesFolderIsKeptOnceUsed)
{
    OutputSettings s;
    ASSERT_TRUE(writeSettingsFile(path(), s));
    EXPECT_EQ(readSettingsFile(path(), 2).addFilesFolder, QString());
    // The fallback text tells a missing key from a key with an empty value, which the settings
    // reader would both report as an empty folder.
    EXPECT_EQ(ini::readString(path(), "Add Files Folder", "Add Files Folder", "absent"), "absent");

    s.addFilesFolder = QStringLiteral("/home/me/Vid\u00e9os/holiday 2026");
    ASSERT_TRUE(writeSettingsFile(path(), s));
    EXPECT_EQ(readSettingsFile(path(), 2).addFilesFolder, s.addFilesFolder);
}

TEST_F(SettingsFileTest, VersionLineFromVersionIniOrBuiltIn)
{
    const QString versionIni = dir.filePath("Version.ini");
    // No Version.ini exists yet, so this is the fallback for a missing file.
    EXPECT_EQ(readVersionLine(versionIni), builtInVersionLine());
    QFile f(versionIni);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[version]\nVERSION=Velmora 3GP Video Converter 2.1\n");
    // QFile buffers its writes, so the file must be closed before the reader opens it by path.
    f.close();
    EXPECT_EQ(readVersionLine(versionIni), "Velmora 3GP Video Converter 2.1");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Version]\nVersion=\n");
    f.close();
    // Opening with WriteOnly dropped the earlier line, so the file now holds an empty Version,
    // which counts the same as no file.
    EXPECT_EQ(readVersionLine(versionIni), builtInVersionLine());
    // Without this check a blank built-in line would let both fallback comparisons above pass.
    EXPECT_FALSE(builtInVersionLine().isEmpty());
}

TEST_F(SettingsFileTest, SizeLimitIsReadAsWrittenAndAbsentMeansNone)
{
    EXPECT_EQ(readSettingsFile(path(), 0).sizeLimitKb, 0);
    writeText("[Size Limit]\nSize Limit=100\n");
    EXPECT_EQ(readSettingsFile(path(), 0).sizeLimitKb, 100);
    writeText("[size limit]\nsize limit=-3\n");
    // 0 stands for no limit, so a negative number turns the limit off and never reaches the
    // encoder settings as a size.
    EXPECT_EQ(readSettingsFile(path(), 0).sizeLimitKb, 0);
    writeText("[Video Bitrate]\nVideo Bitrate=90\n");  // a file from before the key
    EXPECT_EQ(readSettingsFile(path(), 0).sizeLimitKb, 0);

    OutputSettings s;
    s.sizeLimitKb = 1000;
    ASSERT_TRUE(writeSettingsFile(path(), s));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The unit appears only in the field name: 1000 in sizeLimitKb is stored as the bare number
    // 1000, without scaling.
    EXPECT_TRUE(f.readAll().contains("[Size Limit]\nSize Limit=1000\n"));
}

}  // namespace
}  // namespace velmora
