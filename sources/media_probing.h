#pragma once
// The four questions the main window asks the media layer about a file: can it be played,
// what is in it, how large is it, and what does it look like (the list thumbnail). Each call
// opens the file, asks, and releases everything before it returns. Every step is traced
// through DebugLog.
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>
#include <cstdint>

class QWidget;

namespace velmora {

// Whether a file can be played, and if not, why, in words for the user.
struct PlayableCheck {
    bool playable = false;
    bool lacksDecoder = false;  // a media file with a stream no decoder here takes
    QString problem;            // "no such file", "not a video or sound file", "no decoder for video: hevc"...
};
PlayableCheck checkPlayable(const QString& path);

// What the user is told of files that cannot be added: media files without a decoder in the
// "Information" dialog, every other file in one message naming each file and its problem.
void reportUnplayable(const QStringList& paths, const std::vector<PlayableCheck>& checks, QWidget* dialogParent);

// True when every stream of the file can be decoded. Otherwise tells the user why (as
// reportUnplayable, modal over dialogParent) and returns false.
bool isPlayBackAble(const QString& path, QWidget* dialogParent = nullptr);

// Stream facts from the media detector; every out-pointer may be null. Outputs start at 0.
// Duration is the longer of the last video and the last audio stream; the bit rate is the
// file's average (size / duration x 8, bit/s). Returns the code of the last detector call;
// negative when the file is empty, missing or not a media file.
int GetFileInfo(const QString& path, double* frameRate, double* duration, int* hasVideo, int* hasAudio, int* width,
    int* height, int* bitRate);

// Size of the file in bytes; 0 when it cannot be opened.
std::int64_t GetFileSize(const QString& path);

// Writes the thumbnail grabImage.bmp (89 x 68, 24-bit) into the data folder: the picture at a
// tenth of the video's length, or the first picture of ASF/WMV files. 1 when written, else 0.
// shownAspect, when given, gets the video's shape as shown (width / height; 0 without video).
int GrabImage(const QString& path, double* shownAspect = nullptr);

// The same picture as GrabImage, in memory (null when the file has no picture to give): any
// number of threads can make thumbnails side by side, each of its own file.
QImage GrabThumbnail(const QString& path, double* shownAspect = nullptr);

// Where GrabImage writes: dataFile("grabImage.bmp").
QString GrabImagePath();

constexpr int kThumbnailWidth = 89;
constexpr int kThumbnailHeight = 68;

}  // namespace velmora
