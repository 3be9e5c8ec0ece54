#include "settings/profiles_file.h"

#include "base/debug_log.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

const QString kCommon = QStringLiteral("common");
const QString kCount = QStringLiteral("profiles");
const QString kDescription = QStringLiteral("Description");
const QString kFrameWidth = QStringLiteral("FrameWidth");
const QString kFrameHeight = QStringLiteral("FrameHeight");
const QString kVideoBitrate = QStringLiteral("VideoBitrate");
const QString kAudioBitrate = QStringLiteral("AudioBitrate");
const QString kAudioChannels = QStringLiteral("AudioChannels");
const QString kAudioFrequency = QStringLiteral("AudioFrequency");
// One key: names compare without case, the spelling differs between writing and reading.
const QString kFrameRateWritten = QStringLiteral("Framerate");
const QString kFrameRateRead = QStringLiteral("FrameRate");
const QString kSizeLimit = QStringLiteral("SizeLimit");
const QString kVideoCodec = QStringLiteral("VideoCodec");
const QString kSoundCodec = QStringLiteral("SoundCodec");
const QString kSoundBitrate = QStringLiteral("SoundBitrate");
const QString kSoundChannels = QStringLiteral("SoundChannels");
const QString kSoundFrequency = QStringLiteral("SoundFrequency");
QString sectionName(int index) { return QStringLiteral("Profile%1").arg(index); }

// The numbers a profile holds, one row each: the key it is read under, the key it is written
// under (the same name but for the frame rate's case), and its field.
struct ValueKey {
    const QString* read;
    const QString* written;
    int ProfileValues::*field;
};
const ValueKey kValueKeys[] = {
    {&kFrameWidth, &kFrameWidth, &ProfileValues::frameWidth},
    {&kFrameHeight, &kFrameHeight, &ProfileValues::frameHeight},
    {&kVideoBitrate, &kVideoBitrate, &ProfileValues::videoBitrate},
    {&kAudioBitrate, &kAudioBitrate, &ProfileValues::audioQualityIndex},
    {&kAudioChannels, &kAudioChannels, &ProfileValues::channelIndex},
    {&kAudioFrequency, &kAudioFrequency, &ProfileValues::sampleRateIndex},
    {&kFrameRateRead, &kFrameRateWritten, &ProfileValues::frameRateIndex},
    {&kSizeLimit, &kSizeLimit, &ProfileValues::sizeLimitKb},
    {&kVideoCodec, &kVideoCodec, &ProfileValues::videoCodec},
    {&kSoundCodec, &kSoundCodec, &ProfileValues::soundCodec},
    {&kSoundBitrate, &kSoundBitrate, &ProfileValues::soundKbps},
    {&kSoundChannels, &kSoundChannels, &ProfileValues::soundChannels},
    {&kSoundFrequency, &kSoundFrequency, &ProfileValues::soundRate},
};
// The keys a profile has only when they are set: without them the file reads the same in
// versions that lack them.
bool writtenOnlyWhenSet(int ProfileValues::*field)
{
    return field == &ProfileValues::sizeLimitKb || field == &ProfileValues::videoCodec ||
        field == &ProfileValues::soundCodec || field == &ProfileValues::soundKbps ||
        field == &ProfileValues::soundChannels || field == &ProfileValues::soundRate;
}
constexpr int kValueCount = static_cast<int>(std::size(kValueKeys));

// A profile as stored, with the keys that are missing left empty.
struct StoredProfile {
    QString description;
    // Empty means that the key is absent or blank, which differs from a stored 0: readProfile
    // fills an absent key from the present settings.
    std::optional<int> values[kValueCount];
};

StoredProfile readStored(const QString& path, int index)
{
    StoredProfile p;
    const QString section = sectionName(index);
    p.description = ini::readString(path, section, kDescription, QString(), kMaxDescriptionChars);
    for (int k = 0; k < kValueCount; ++k) {
        const QString text = ini::readString(path, section, *kValueKeys[k].read);
        if (!text.trimmed().isEmpty())
            p.values[k] = ini::leadingInt(text, 0);
    }
    return p;
}

void writeStored(ini::FileEdit& file, int index, const StoredProfile& p)
{
    const QString section = sectionName(index);
    file.writeString(section, kDescription, p.description);
    for (int k = 0; k < kValueCount; ++k) {
        if (p.values[k])
            file.writeInt(section, *kValueKeys[k].written, *p.values[k]);
    }
}

StoredProfile toStored(const QString& description, const ProfileValues& v)
{
    StoredProfile p;
    p.description = description;
    for (int k = 0; k < kValueCount; ++k) {
        const ValueKey& key = kValueKeys[k];
        if (!writtenOnlyWhenSet(key.field) || v.*key.field != 0)
            p.values[k] = v.*key.field;
    }
    return p;
}

// Goes through UTF-16, so that a folder name outside the local 8-bit code page survives the
// conversion.
std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace

QString profilesFilePath()
{
    const QString path = dataFile(QStringLiteral("profiles.ini"));
    if (!QFile::exists(path)) {
        const QString shipped = programFile(QStringLiteral("profiles.ini"));
        // The copy is tried only while the data folder has no file. If it fails, the path is
        // returned all the same and the readers see an absent file.
        if (QFile::exists(shipped) && QFile::copy(shipped, path)) {
            // The installed copy may be read-only; the user's copy must take the menu's writes.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    return path;
}

QStringList loadProfileList(const QString& path)
{
    // A missing count reads as 0, so nothing is listed. A negative one also lists nothing and is
    // then corrected to 0.
    const int stored = ini::readInt(path, kCommon, kCount, 0);
    // Only sections that exist can list a profile; looking at those alone keeps a wild count
    // from costing a read per number.
    std::vector<int> present;
    for (const QString& name : ini::sectionNames(path)) {
        if (!name.startsWith(QLatin1String("profile"), Qt::CaseInsensitive))
            continue;
        bool isNumber = false;
        // The prefix "profile" is seven characters long, so the number starts at position 7.
        const int n = name.mid(7).toInt(&isNumber);
        // The number must be spelled as sectionName spells it. "Profile07" parses as 7, but the
        // description would then be read from "Profile7", so it is passed over. With a count of 3,
        // only 0 to 2 qualify.
        if (isNumber && n >= 0 && n < stored && name.mid(7) == QString::number(n))
            present.push_back(n);
    }
    // Sorted as numbers, since sections may stand in any order in the file and Profile10 must
    // follow Profile2.
    std::sort(present.begin(), present.end());
    QStringList descriptions;
    for (int i : present) {
        const QString description =
            ini::readString(path, sectionName(i), kDescription, QString(), kMaxDescriptionChars);
        if (!description.isEmpty())
            descriptions << description;
    }
    if (descriptions.size() != stored && !ini::writeInt(path, kCommon, kCount, static_cast<int>(descriptions.size()))) {
        DebugLog(kLogWarn, "Could not correct the profile count in %s", qPrintable(path));
    }
    return descriptions;
}

ProfileValues readProfile(const QString& path, int index, const ProfileValues& present)
{
    const QString section = sectionName(index);
    ProfileValues v;
    for (const ValueKey& key : kValueKeys) {
        // A key the profile lacks keeps the panel's value; a missing size limit means none, a
        // missing codec the program's first ones.
        const int fallback = writtenOnlyWhenSet(key.field) ? 0 : present.*key.field;
        v.*key.field = ini::readInt(path, section, *key.read, fallback);
    }
    return v;
}

bool writeProfile(const QString& path, int index, const QString& description, const ProfileValues& values)
{
    ini::FileEdit file(path);
    writeStored(file, index, toStored(description, values));
    return file.save();
}

bool appendLineEnd(const QString& path)
{
    ini::FileEdit file(path);
    file.appendLineEnd();
    return file.save();
}

bool addProfile(const QString& path, int count, const QString& description, const ProfileValues& values)
{
    ini::FileEdit file(path);
    file.appendLineEnd();
    // The old count is also the new section's number: with 3 profiles, the count becomes 4 and the
    // values go to Profile3.
    file.writeInt(kCommon, kCount, count + 1);
    writeStored(file, count, toStored(description, values));
    return file.save();
}

// Only the description and the values in the key tables are carried over; other keys, and sections
// from `count` upward, are dropped. With count 4 and index 1, profiles 0, 2 and 3 become 0, 1 and
// 2. An index outside the range removes none.
bool deleteProfile(const QString& path, int count, int index)
{
    std::vector<StoredProfile> kept;
    for (int i = 0; i < count; ++i) {
        if (i != index)
            kept.push_back(readStored(path, i));
    }

    // Build the new file beside the old one and swap it in once it is complete.
    const QString fresh = path + QStringLiteral(".new");
    // An earlier run that was cut short may have left this file behind; its contents must not get
    // into the new one.
    QFile::remove(fresh);
    ini::FileEdit file(fresh);
    file.clear();
    file.writeInt(kCommon, kCount, static_cast<int>(kept.size()));
    file.appendLineEnd();
    for (size_t j = 0; j < kept.size(); ++j) {
        writeStored(file, static_cast<int>(j), kept[j]);
        file.appendLineEnd();
    }
    bool ok = file.save();
    if (ok) {
        std::error_code error;
        // Unlike QFile::rename, this call replaces an existing target. The error_code form reports
        // a failure instead of throwing, so the clean-up below still runs.
        std::filesystem::rename(fsPath(fresh), fsPath(path), error);
        ok = !error;
    }
    if (!ok) {
        QFile::remove(fresh);
        DebugLog(kLogWarn, "Could not rewrite %s", qPrintable(path));
    }
    return ok;
}

}  // namespace velmora
