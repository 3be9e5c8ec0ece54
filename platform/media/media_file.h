#pragma once
// The FFmpeg side of the media layer, shared by the detector and the playback graph: an opened
// input file with its streams, decoders, exact seeking, and picture conversion.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "base/av_handles.h"
#include "platform/media/media_result.h"

namespace velmora::media {

using FormatContextPtr = InputFilePtr;
using velmora::CodecContextPtr;
using velmora::FramePtr;
using velmora::PacketPtr;
using velmora::SwsPtr;

FramePtr makeFrame();
PacketPtr makePacket();

// An opened local media file. Only the file protocol is allowed, so a name never turns into
// a network address or a device. Files whose container does not tell their length are read
// through once to learn it; files that cannot seek are reopened to go back.
class MediaInput {
public:
    // kHrOk, or kHrFileNotFound, kHrAccessDenied, kHrUnknownFileType.
    HResult open(const QString& path);
    AVFormatContext* ctx() const { return ctx_.get(); }
    bool isOpen() const { return ctx_ != nullptr; }

    // Positions the file so that decoding from there reaches `target` (media time) from a
    // point at or before it; backoff > 0 asks for a point that much earlier, for containers
    // whose seek lands after the key picture. False when the file can no longer be read.
    bool seekBefore(ReferenceTime target, ReferenceTime backoff);
    // Opens the file afresh: the surest way back to its first byte.
    bool rewind();

private:
    HResult openContext();
    void learnLengthByReading();

    QString path_;
    FormatContextPtr ctx_;
    std::vector<std::int64_t> learnedStreamDurations_;  // in each stream's time base
    std::int64_t learnedDuration_ = AV_NOPTS_VALUE;     // microseconds
};

// How far before a target a seek goes when the previous try landed after the key picture
// (containers without an index seek by timestamps); past the table's end the file is read
// from its start. Small steps first: most groups of pictures are half a second long.
inline constexpr ReferenceTime kSeekBackoffs[] = {
    0, 6 * kUnitsPerSecond / 10, 2 * kUnitsPerSecond, 6 * kUnitsPerSecond, 15 * kUnitsPerSecond};
inline constexpr int kSeekBackoffCount = static_cast<int>(sizeof kSeekBackoffs / sizeof kSeekBackoffs[0]);

// A stream whose pictures are real video (cover art and other still attachments are not).
bool isVideoStream(const AVStream* stream);
bool isAudioStream(const AVStream* stream);

// An opened decoder for the stream, or nullptr when the libraries cannot decode it.
// threads: 1 for a single picture, more for continuous playback.
CodecContextPtr openDecoder(const AVStream* stream, int threads);

// First timestamp of the file in microseconds (0 when unknown): media times count from it.
std::int64_t fileStartMicros(const AVFormatContext* ctx);
// Length of the file in 100 ns units; 0 when unknown.
ReferenceTime fileDuration(const AVFormatContext* ctx);
// Length of one stream in seconds, the file's length when the stream does not say.
double streamLengthSeconds(const AVFormatContext* ctx, const AVStream* stream);
// Frames per second of a video stream (average rate, else the base rate); 0 when unknown.
double streamFrameRate(const AVStream* stream);

// Media time (100 ns, from the file's start) of a timestamp in the stream's time base.
ReferenceTime toMediaTime(const AVFormatContext* ctx, const AVStream* stream, std::int64_t ts);
// Timestamp of a decoded frame (best effort), AV_NOPTS_VALUE when it has none.
std::int64_t frameTimestamp(const AVFrame* frame);

// The size of a stream's pictures as shown, after the turn its display rotation asks for
// (DisplayRotation, base/display_rotation.h).
QSize uprightSize(const AVStream* stream);

// Converts a decoded picture to an RGB32 image of width x height (the picture's size as shown
// when either is 0), turned clockwise by `rotation` degrees first: width x height is the size of
// the turned image. The picture keeps the shape it is shown in (its stored size times its sample
// aspect ratio `pixelAspect`; {0, 1} for square pixels): in a box of another shape it is centred
// between black bands, unless the shapes differ by less than kShapeSlack. `scaler` keeps the
// conversion context between calls.
QImage pictureToImage(
    const AVFrame* frame, int width, int height, SwsPtr* scaler, int rotation = 0, AVRational pixelAspect = {0, 1});

// Shapes closer than this are filled edge to edge: a band of a pixel or two is no help.
inline constexpr double kShapeSlack = 0.03;

// Where a picture of the shape (width / height) goes in a box: centred, as large as fits, the
// whole box when the shapes differ by less than kShapeSlack.
QRect placeInBox(double shape, QSize box);

// Decodes the picture on screen at `target` (media time) of one video stream: the last picture
// that starts at or before it, the first picture for earlier times, the last for later times.
// Works with a decoder of its own; the file position moves.
HResult decodePictureAt(MediaInput& input, int streamIndex, ReferenceTime target, FramePtr* out);

}  // namespace velmora::media
