#pragma once
// profiles.ini: named sets of output settings.
//
//   [common]
//   profiles=N
//
//   [Profile0]
//   Description=name shown in the profile box
//   FrameWidth=176
//   FrameHeight=144
//   VideoBitrate=96            kbit/s
//   AudioBitrate=0             audio-quality row, not kbit/s
//   AudioChannels=0            channel row
//   AudioFrequency=0           sample-rate row
//   Framerate=0                frame-rate row
//   SizeLimit=300              KB (1000 bytes) every output fits; absent or 0: no limit
//   VideoCodec=2               2: H.264; absent: the size's codec (H.263 up to CIF, else MPEG-4)
//   SoundCodec=2               a row of the sound codecs (1 AMR-WB, 2 AAC-LC); absent: AMR-NB
//   SoundBitrate=32            kbit/s, SoundChannels=1, SoundFrequency=22050 Hz: with SoundCodec
//
// Section "Profile%d" for 0 ... N-1; a section without a description is not listed. Sections are
// separated by an empty line. Each operation below that writes replaces the file once, so a
// crash never leaves a profile half written.
#include <QString>
#include <QStringList>

namespace velmora {

inline constexpr int kMaxDescriptionChars = 255;

// The values of one profile.
struct ProfileValues {
    int frameWidth = 0;
    int frameHeight = 0;
    int videoBitrate = 0;  // kbit/s
    int audioQualityIndex = 0;
    int channelIndex = 0;
    int sampleRateIndex = 0;
    int frameRateIndex = 0;
    int sizeLimitKb = 0;  // 0: no limit
    // Written only when set (not 0), so that the file reads the same where they are unknown.
    int videoCodec = 0;  // kCodecH264, or 0 for the size's codec
    int soundCodec = 0;  // a row of SoundCodecs(); 0 AMR-NB, whose rows are the three above
    int soundKbps = 0;
    int soundChannels = 0;
    int soundRate = 0;  // Hz
};

// profiles.ini in the data folder. On first use the shipped copy beside the program is copied
// there, so the user's changes never touch the program folder.
QString profilesFilePath();

// The listed descriptions in file order. When the stored count differs from the number listed,
// the file's count is corrected.
QStringList loadProfileList(const QString& path);

// Reads section "Profile<index>"; each missing key keeps its value from `present`, except the
// size limit and the codec keys, which a profile without them does not have (0).
ProfileValues readProfile(const QString& path, int index, const ProfileValues& present);

// Writes Description and the values of section "Profile<index>" in that order.
// False when the file cannot be written.
bool writeProfile(const QString& path, int index, const QString& description, const ProfileValues& values);

// Appends one line end to the file (creates it when missing): the empty line that separates the
// next section from the one before.
bool appendLineEnd(const QString& path);

// Adds a profile after the `count` existing ones: separating line end, count + 1, then the
// profile. False when the file cannot be written.
bool addProfile(const QString& path, int count, const QString& description, const ProfileValues& values);

// Rewrites the file with the first `count` profiles except `index`, renumbered from 0, and the
// new count. The new file replaces the old one only once it is complete. False when it cannot
// be written (the old file is then unchanged).
bool deleteProfile(const QString& path, int count, int index);

}  // namespace velmora
