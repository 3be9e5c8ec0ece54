/*
 * Loads and saves OutputSettings as an INI file and holds the program's version line. Reading
 * passes numbers and table indices through helpers that swap a bad one for a default, then settles
 * values that depend on each other: size first, then codec, then the size fitted to that codec.
 * Writing gathers the keys in one FileEdit and saves once, adding some keys only when their
 * feature is in use or the file already has them. Reading the settings also refreshes the version
 * line, a global shared by the functions at the end.
 */
#include "settings/settings_file.h"

#include "base/debug_log.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "settings/output_tables.h"
#include "settings/sound_choice.h"
#include "engine/plan/frame_size_rules.h"
#include "engine/plan/output_codecs.h"

#include <algorithm>
#include <climits>

namespace velmora {

namespace {

// Most values live in a section named like the key.
struct Key {
    const char* section;
    const char* key;
};

// These strings are the file format: with a different name here, a value saved earlier is no
// longer found and its default is used. Section and key are not the same in every pair.
constexpr Key kAspectRatio{"Aspect Ratio", "Aspect Ratio"};
constexpr Key kShutdown{"Shutdown Computer", "Shutdown Computer"};
constexpr Key kFolder{"Temp Folder", "Temp Folder"};
constexpr Key kProfileIndex{"Profiles Index", "Profiles Index"};
constexpr Key kResolutionIndex{"Resolution Index", "Resolution Index"};
constexpr Key kWidth{"Resolution Width", "Resolution Width"};
constexpr Key kHeight{"Resolution Height", "Resolution Height"};
constexpr Key kCodec{"Video Codec Index", "Video Codec Index"};
constexpr Key kFrameRate{"Framerate Index", "Framerate Index"};
constexpr Key kVideoBitrate{"Video Bitrate", "Video Bitrate"};
constexpr Key kKeepAspect{"Keep Aspect", "Keep Aspect"};
constexpr Key kAudioQuality{"Audio Bitrate", "Audio Bitrate Index"};
constexpr Key kChannels{"Channels Index", "Channels Index"};
constexpr Key kSampleRate{"Audio Resample Frequence", "Frequence Index"};
constexpr Key kOutputType{"Output Type", "Output Type Index"};
constexpr Key kVolume{"Volume", "Volume"};
constexpr Key kTwoPass{"2 Pass Encode", "2 Pass Encode"};
constexpr Key kFileNumber{"Video File Number", "Video File Number"};
constexpr Key kSizeLimit{"Size Limit", "Size Limit"};
constexpr Key kAddFilesFolder{"Add Files Folder", "Add Files Folder"};
// The subtitle choice and its language share one section.
constexpr Key kSubtitleChoiceKey{"Subtitles", "Subtitles Choice"};
constexpr Key kSubtitleLanguageKey{"Subtitles", "Subtitles Language"};
constexpr Key kPhoneLoudness{"Phone Loudness", "Phone Loudness"};
// Codecs beyond the program's first ones, by name under keys of their own: "Video Codec Index"
// and the sound indices keep their meaning for the codecs they have always named.
constexpr Key kVideoCodecName{"Output Codecs", "Video Codec"};
constexpr Key kSoundCodecName{"Output Codecs", "Sound Codec"};
constexpr Key kSoundBitrate{"Output Codecs", "Sound Bitrate"};
constexpr Key kSoundChannels{"Output Codecs", "Sound Channels"};
constexpr Key kSoundRate{"Output Codecs", "Sound Sample Rate"};

// In percent, where 100 leaves the sound unchanged.
constexpr int kMaxVolume = 200;

// Empty until setVersionLine or the first call of versionLine() fills it.
QString g_versionLine;

// Does no range check. readIndex and the profile index test the result themselves, and the flags
// only compare it with 0.
int readInt(const QString& path, const Key& k, int def)
{
    return ini::readInt(path, QLatin1String(k.section), QLatin1String(k.key), def);
}

// A whole number within [low, high]; anything else (text, a number out of range) gives the
// value's own default, with a line in the log, rather than a number made of its first digits.
int readChecked(const QString& path, const Key& k, int def, int low, int high)
{
    const QString text = ini::readString(path, QLatin1String(k.section), QLatin1String(k.key)).trimmed();
    // A missing or blank key is normal on a first start, so it gives the default without a log
    // line.
    if (text.isEmpty())
        return def;
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    // A number out of range is replaced, not clamped: a volume of 250 gives 100, not 200. Text
    // such as "118k" fails in toInt and gives the default too.
    if (isNumber && value >= low && value <= high)
        return value;
    DebugLog(kLogWarn, "Settings: %s=%s is not a number from %d to %d, using %d", k.key, qUtf8Printable(text), low,
        high, def);
    return def;
}

QString readString(const QString& path, const Key& k)
{
    return ini::readString(path, QLatin1String(k.section), QLatin1String(k.key));
}

// A table index from the file; one that names no row gives the first-start choice.
template <typename T, int N> int readIndex(const QString& path, const Key& k, const T (&table)[N], int def)
{
    // A missing key yields def, which passes the test below without a log line. Callers use the
    // result as a subscript, so def must be a row of the table itself: a frame rate index of 7
    // gives row 2, 25.0.
    const int index = readInt(path, k, def);
    if (inTable(table, index))
        return index;
    DebugLog(kLogWarn, "Settings: %s=%d is not a valid choice, using %d", k.key, index, def);
    return def;
}

}  // namespace

QString settingsFilePath() { return dataFile(QStringLiteral("Settings.ini")); }

// The profile count must be known before the call, because it bounds the profile index. Steps that
// repair one value from another depend on the order here.
OutputSettings readSettingsFile(const QString& path, int profileCount)
{
    OutputSettings s;

    s.aspectRatio = readInt(path, kAspectRatio, 1);
    s.shutDown = readInt(path, kShutdown, 0) != 0;
    const QString folder = readString(path, kFolder);
    s.outputFolder = folder.isEmpty() ? defaultOutputFolder() : folder;
    s.profileIndex = readInt(path, kProfileIndex, 0);
    // With 3 profiles a stored 5 becomes 2 and a stored -4 becomes 0. With none, any stored index
    // ends as -1, the mark for no profile.
    if (s.profileIndex >= profileCount)
        s.profileIndex = profileCount - 1;
    else if (s.profileIndex < 0)
        s.profileIndex = profileCount > 0 ? 0 : -1;

    // The index key decides for all three values: without it, a width and height in the file are
    // ignored.
    if (!readString(path, kResolutionIndex).isEmpty()) {
        s.resolutionIndex = readIndex(path, kResolutionIndex, kFrameSizes, 0);
        s.frameWidth = readChecked(path, kWidth, 128, kMinFrameWidth, kMaxFrameWidth);
        s.frameHeight = readChecked(path, kHeight, 96, kMinFrameHeight, kMaxFrameHeight);
    } else {
        s.resolutionIndex = 0;
        s.frameWidth = 128;
        s.frameHeight = 96;
    }

    // This key can give MPEG-4 at most, so a 2 is read as 1. H.264 is chosen only through the
    // codec name below.
    s.videoCodecIndex = std::min(readIndex(path, kCodec, kVideoCodecNames, kCodecH263), kCodecMpeg4);
    const QString videoName = readString(path, kVideoCodecName).trimmed();
    // A known name overrides the index. The comparison is case-sensitive, and a missing or unknown
    // name leaves the index as it was read.
    for (int i = 0; i < tableSize(kVideoCodecNames); ++i)
        if (videoName == QLatin1String(kVideoCodecNames[i]))
            s.videoCodecIndex = i;
    // Has to come before legalizeFrameSize, which fits the size to whatever codec is set. A size
    // of 720 x 576 stored with H.263 switches to MPEG-4 here, as 720 is over 352.
    if (s.videoCodecIndex == kCodecH263 && needsMpeg4(s.frameWidth, s.frameHeight))
        s.videoCodecIndex = kCodecMpeg4;
    // Can move the width and height, while resolutionIndex keeps its row.
    legalizeFrameSize(s, "Settings");

    s.frameRateIndex = readIndex(path, kFrameRate, kFrameRates, 2);
    // The file stores only the row, so the value is taken from the table and the two cannot
    // disagree. The AMR-NB sound values below work the same way.
    s.frameRate = kFrameRates[s.frameRateIndex];

    s.videoBitrate = readChecked(path, kVideoBitrate, 118, 1, INT_MAX);
    s.keepAspect = readInt(path, kKeepAspect, 0) != 0;

    s.audioQualityIndex = readIndex(path, kAudioQuality, kAudioBitrates, 0);
    s.audioBitrate = kAudioBitrates[s.audioQualityIndex];
    s.channelIndex = readIndex(path, kChannels, kChannelCounts, 0);
    s.channels = kChannelCounts[s.channelIndex];
    s.sampleRateIndex = readIndex(path, kSampleRate, kSampleRates, 0);
    s.sampleRate = kSampleRates[s.sampleRateIndex];
    const QString soundName = readString(path, kSoundCodecName).trimmed();
    const std::vector<SoundCodecRow>& sounds = SoundCodecs();
    // Starts at 1 because row 0, AMR-NB, is already described by the three indices above. An
    // unknown name matches nothing and leaves AMR-NB in place.
    for (size_t i = 1; i < sounds.size(); ++i) {
        if (soundName != QLatin1String(sounds[i].key))
            continue;
        s.soundCodecIndex = static_cast<int>(i);
        // These replace the AMR-NB values just read. A bad bitrate or sample rate falls back to
        // the default of the codec that was named, so the codec has to be known first.
        s.audioBitrate = readChecked(path, kSoundBitrate, sounds[i].defaultKbps, 1, 1000);
        s.channels = readChecked(path, kSoundChannels, 1, 1, 8);
        s.sampleRate = readChecked(path, kSoundRate, sounds[i].defaultSampleRate, 1, 192000);
        // Takes the settings as a whole, so the codec index and all three numbers are set before
        // the call.
        fitSoundChoice(s);
    }
    s.outputTypeIndex = readIndex(path, kOutputType, kOutputExtensions, 0);

    s.volume = readChecked(path, kVolume, 100, 0, kMaxVolume);
    s.twoPass = readInt(path, kTwoPass, 0) != 0;
    s.fileNumber = readChecked(path, kFileNumber, 20005, 0, INT_MAX);
    s.sizeLimitKb = readChecked(path, kSizeLimit, 0, 0, INT_MAX);
    s.addFilesFolder = readString(path, kAddFilesFolder);
    // The first and last enum values serve as the range. A choice added after kSubtitleLanguage
    // would be refused until the upper bound moves with it.
    s.subtitleChoice = readChecked(path, kSubtitleChoiceKey, kSubtitlesOff, kSubtitlesOff, kSubtitleLanguage);
    s.subtitleLanguage = readString(path, kSubtitleLanguageKey).trimmed();
    // Choosing by language needs a code to look for; without one the choice turns into no
    // subtitles.
    if (s.subtitleChoice == kSubtitleLanguage && s.subtitleLanguage.isEmpty())
        s.subtitleChoice = kSubtitlesOff;
    s.phoneLoudness = readInt(path, kPhoneLoudness, 0) != 0;

    setVersionLine(readVersionLine(programFile(QStringLiteral("Version.ini"))));
    return s;
}

// Returns false, after a log line, when the file could not be saved. The settings are written as
// they stand, since ranges are checked on reading.
bool writeSettingsFile(const QString& path, const OutputSettings& s)
{
    // All values in one replace of the file: a crash during the save leaves the old file whole,
    // never some keys old and some new.
    ini::FileEdit file(path);
    const auto writeInt = [&file](const Key& k, int value) {
        file.writeInt(QLatin1String(k.section), QLatin1String(k.key), value);
    };
    writeInt(kAspectRatio, s.aspectRatio);
    writeInt(kShutdown, s.shutDown ? 1 : 0);
    file.writeString(QLatin1String(kFolder.section), QLatin1String(kFolder.key), s.outputFolder);
    writeInt(kProfileIndex, s.profileIndex);
    writeInt(kResolutionIndex, s.resolutionIndex);
    writeInt(kWidth, s.frameWidth);
    writeInt(kHeight, s.frameHeight);
    // A codec the index has never named leaves it at the nearest one it has.
    writeInt(kCodec, std::min(s.videoCodecIndex, kCodecMpeg4));
    writeInt(kFrameRate, s.frameRateIndex);
    writeInt(kVideoBitrate, s.videoBitrate);
    writeInt(kKeepAspect, s.keepAspect ? 1 : 0);
    const bool amrNb = s.soundCodecIndex == 0;
    // For other codecs these indices are rows of that codec's own lists and would be misread as
    // AMR-NB rows, so the keys are left alone.
    if (amrNb) {
        writeInt(kAudioQuality, s.audioQualityIndex);
        writeInt(kChannels, s.channelIndex);
        writeInt(kSampleRate, s.sampleRateIndex);
    }
    // The new codecs' names once one has been chosen: a file from before stays as it was.
    const auto writeName = [&file](const Key& k, const char* name) {
        file.writeString(QLatin1String(k.section), QLatin1String(k.key), QString::fromLatin1(name));
    };
    // readString looks at the file on disk, not at the pending edit. Once a name is stored it must
    // be kept up to date, because it wins over the index: after a change from H.264 to MPEG-4, a
    // leftover "h264" would bring H.264 back on the next start.
    if (s.videoCodecIndex > kCodecMpeg4 || !readString(path, kVideoCodecName).isEmpty())
        writeName(kVideoCodecName, videoCodecName(s));
    if (!amrNb || !readString(path, kSoundCodecName).isEmpty()) {
        writeName(kSoundCodecName, soundCodecName(s));
        // Back on AMR-NB, only the name is updated. The three numbers may stay in the file, as
        // reading skips them for row 0.
        if (!amrNb) {
            writeInt(kSoundBitrate, s.audioBitrate);
            writeInt(kSoundChannels, s.channels);
            writeInt(kSoundRate, s.sampleRate);
        }
    }
    writeInt(kOutputType, s.outputTypeIndex);
    writeInt(kVolume, s.volume);
    writeInt(kTwoPass, s.twoPass ? 1 : 0);
    writeInt(kFileNumber, s.fileNumber);
    writeInt(kSizeLimit, s.sizeLimitKb);
    // Only once the add-files dialog has been used: a file from before stays as it was.
    if (!s.addFilesFolder.isEmpty())
        file.writeString(QLatin1String(kAddFilesFolder.section), QLatin1String(kAddFilesFolder.key), s.addFilesFolder);
    // Only once subtitles have been chosen: a file from before stays as it was.
    if (s.subtitleChoice != kSubtitlesOff || !readString(path, kSubtitleChoiceKey).isEmpty()) {
        // Choice and language are written together, and the language is blanked for the other
        // choices so that no old code stays behind.
        writeInt(kSubtitleChoiceKey, s.subtitleChoice);
        file.writeString(QLatin1String(kSubtitleLanguageKey.section), QLatin1String(kSubtitleLanguageKey.key),
            s.subtitleChoice == kSubtitleLanguage ? s.subtitleLanguage : QString());
    }
    // Likewise once the box has been ticked.
    if (s.phoneLoudness || !readString(path, kPhoneLoudness).isEmpty())
        writeInt(kPhoneLoudness, s.phoneLoudness ? 1 : 0);
    // The edits above are only collected; this call puts them on disk.
    const bool ok = file.save();
    if (!ok)
        DebugLog(kLogWarn, "Could not write the settings to %s", qPrintable(path));
    return ok;
}

QString builtInVersionLine() { return QStringLiteral("Velmora 3GP Video Converter Version 1.0"); }

// A missing or empty entry gives the built-in line, so the result is never empty.
QString readVersionLine(const QString& path)
{
    const QString line = ini::readString(path, QStringLiteral("Version"), QStringLiteral("Version"), QString(), 255);
    return line.isEmpty() ? builtInVersionLine() : line;
}

// Returns a reference to the global, so a later setVersionLine changes the text behind it; copy it
// to keep it.
const QString& versionLine()
{
    // Also covers an empty line passed to setVersionLine, which reads back as the built-in one.
    if (g_versionLine.isEmpty())
        g_versionLine = builtInVersionLine();
    return g_versionLine;
}

void setVersionLine(const QString& line) { g_versionLine = line; }

}  // namespace velmora
