#pragma once
// The media detector: opens one file and answers questions about its streams (type, length,
// frame rate, media type) and grabs the frame at a given time as a bitmap. Each call works on
// the caller's thread and returns when it is done; the object holds the file open until it is
// destroyed or given another file.
#include <QImage>
#include <QString>
#include <memory>

#include "platform/media/media_result.h"

namespace velmora {

enum MediaMajorType { kMajorTypeVideo = 0, kMajorTypeAudio = 1, kMajorTypeOther = 2 };

// Layout of a stream's format block.
enum MediaFormatType {
    kFormatNone = 0,
    kFormatVideoInfo,   // plain video-info: frame width, height and bit rate
    kFormatVideoInfo2,  // extended video-info: pictures with non-square pixels
    kFormatMpeg2Video,  // never produced by this detector; kept for callers' switch statements
    kFormatWaveFormatEx,
};

// Subtype of every stream of an ASF/WMV file.
extern const char* const kSubtypeAsf;  // "asf"

// What get_StreamMediaType reports. A plain record: nothing to free.
struct StreamMediaType {
    MediaMajorType majorType = kMajorTypeOther;
    QString subtype;  // decoder name ("h264", "mp3", ...), or kSubtypeAsf in an ASF file
    MediaFormatType formatType = kFormatNone;
    // kFormatVideoInfo / kFormatVideoInfo2: the frame size (height may be negative for
    // bottom-up pictures; this detector gives positive heights) and bit rate in bit/s.
    int width = 0;
    int height = 0;
    double shownAspect = 0;  // width / height as the picture is shown, its pixels' shape applied
    int bitRate = 0;
    // kFormatWaveFormatEx.
    int sampleRate = 0;
    int channels = 0;
};

class MediaDetector {
public:
    MediaDetector();
    ~MediaDetector();
    MediaDetector(const MediaDetector&) = delete;
    MediaDetector& operator=(const MediaDetector&) = delete;

    // Opens the file. kHrOk when it opens as a media file; kHrFileNotFound, kHrAccessDenied or
    // kHrUnknownFileType otherwise. Stream 0 becomes the current stream.
    HResult put_Filename(const QString& path);
    HResult get_Filename(QString* path) const;

    HResult get_OutputStreams(long* count) const;
    HResult put_CurrentStream(long index);  // kHrInvalidArg outside 0 .. count-1
    HResult get_CurrentStream(long* index) const;
    HResult get_StreamType(MediaMajorType* type) const;

    // Frames per second of the current stream (kHrInvalidMediaType when it is not video).
    HResult get_FrameRate(double* framesPerSecond) const;
    // Length of the current stream in seconds (the file's length when the stream has none).
    HResult get_StreamLength(double* seconds) const;
    HResult get_StreamMediaType(StreamMediaType* mediaType) const;

    // Decodes the picture shown at `seconds` (counted from the file's start; the last picture
    // for times past the end) of the current stream, or of the first video stream when the
    // current one is not video, scales it to width x height and
    // writes it as a 24-bit BMP file. kHrOk once the file is written.
    HResult WriteBitmapBits(double seconds, long width, long height, const QString& bmpPath);
    // The same picture as an image in memory (RGB32).
    HResult GetBitmapBits(double seconds, long width, long height, QImage* image);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace velmora
