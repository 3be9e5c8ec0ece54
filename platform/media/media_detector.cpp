/*
 * Answers questions about the streams of one open container and turns a decoded picture into an
 * image or a BMP file. put_Filename comes first: without an open context the stream calls and the
 * grabs return kHrUnexpected. The queries test the caller's pointer, then read what FFmpeg found
 * on opening. A grab runs decodePictureAt and then pictureToImage; it moves the read position of
 * the shared input and may replace its context, so the cached pointer is renewed afterwards.
 */
#include "platform/media/media_detector.h"

#include "base/display_rotation.h"

#include <climits>
#include <cstring>

#include "platform/media/bitmap_file.h"
#include "platform/media/media_file.h"

namespace velmora {

const char* const kSubtypeAsf = "asf";

// ctx is borrowed from input and must be set again after any call that can make input reopen the
// file. scaler keeps the last scaling context so that grabs of the same size and format can reuse
// it.
struct MediaDetector::Impl {
    QString path;
    media::MediaInput input;
    AVFormatContext* ctx = nullptr;
    long current = 0;
    media::SwsPtr scaler;

    const AVStream* currentStream() const
    {
        if (!ctx || current < 0 || current >= static_cast<long>(ctx->nb_streams))
            return nullptr;
        return ctx->streams[current];
    }
};

MediaDetector::MediaDetector() : d(new Impl) {}
// Defined here, where Impl is complete, because unique_ptr has to delete it.
MediaDetector::~MediaDetector() = default;

// The old state is cleared before the open, so a failed call leaves an empty path and no context
// instead of the former file's answers.
HResult MediaDetector::put_Filename(const QString& path)
{
    d->scaler.reset();
    d->current = 0;
    d->path.clear();
    const HResult hr = d->input.open(path);
    d->ctx = Succeeded(hr) ? d->input.ctx() : nullptr;
    if (Succeeded(hr))
        d->path = path;
    return hr;
}

HResult MediaDetector::get_Filename(QString* path) const
{
    if (!path)
        return kHrPointer;
    *path = d->path;
    return d->ctx ? kHrOk : kHrUnexpected;
}

HResult MediaDetector::get_OutputStreams(long* count) const
{
    if (!count)
        return kHrPointer;
    *count = 0;
    if (!d->ctx)
        return kHrUnexpected;
    *count = static_cast<long>(d->ctx->nb_streams);
    return kHrOk;
}

HResult MediaDetector::put_CurrentStream(long index)
{
    if (!d->ctx)
        return kHrUnexpected;
    if (index < 0 || index >= static_cast<long>(d->ctx->nb_streams))
        return kHrInvalidArg;
    d->current = index;
    return kHrOk;
}

HResult MediaDetector::get_CurrentStream(long* index) const
{
    if (!index)
        return kHrPointer;
    *index = d->current;
    return d->ctx ? kHrOk : kHrUnexpected;
}

HResult MediaDetector::get_StreamType(MediaMajorType* type) const
{
    if (!type)
        return kHrPointer;
    const AVStream* st = d->currentStream();
    if (!st)
        return kHrUnexpected;
    *type = media::isVideoStream(st) ? kMajorTypeVideo : media::isAudioStream(st) ? kMajorTypeAudio : kMajorTypeOther;
    return kHrOk;
}

HResult MediaDetector::get_FrameRate(double* framesPerSecond) const
{
    if (!framesPerSecond)
        return kHrPointer;
    *framesPerSecond = 0;
    const AVStream* st = d->currentStream();
    if (!st)
        return kHrUnexpected;
    if (!media::isVideoStream(st))
        return kHrInvalidMediaType;
    *framesPerSecond = media::streamFrameRate(st);
    // kHrOk with a rate of 0 means that the stream states no usable rate; callers must test it
    // before dividing.
    return kHrOk;
}

HResult MediaDetector::get_StreamLength(double* seconds) const
{
    if (!seconds)
        return kHrPointer;
    *seconds = 0;
    const AVStream* st = d->currentStream();
    if (!st)
        return kHrUnexpected;
    *seconds = media::streamLengthSeconds(d->ctx, st);
    return kHrOk;
}

HResult MediaDetector::get_StreamMediaType(StreamMediaType* mt) const
{
    if (!mt)
        return kHrPointer;
    *mt = StreamMediaType();
    const AVStream* st = d->currentStream();
    if (!st)
        return kHrUnexpected;
    const AVCodecParameters* par = st->codecpar;
    const bool asf = std::strcmp(d->ctx->iformat->name, "asf") == 0;
    mt->subtype = asf ? QString::fromLatin1(kSubtypeAsf) : QString::fromLatin1(avcodec_get_name(par->codec_id));
    if (media::isVideoStream(st)) {
        mt->majorType = kMajorTypeVideo;
        // Pictures with non-square pixels carry their aspect ratio in the extended format.
        const AVRational sar = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : par->sample_aspect_ratio;
        const bool square = sar.num <= 0 || sar.den <= 0 || sar.num == sar.den;
        mt->formatType = square ? kFormatVideoInfo : kFormatVideoInfo2;
        // The size as shown: a phone's portrait clip is taller than wide.
        const QSize shown = media::uprightSize(st);
        mt->width = shown.width();
        mt->height = shown.height();
        // A turned picture turns its pixels too: their shape applies across the other way.
        const bool quarterTurn = shown.width() != par->width;
        // Stored 720x576 with 16:15 pixels gives 720 * 1.067 / 576 = 1.33. Turned by 90 degrees it
        // is shown as 576x720 with the ratio inverted: 576 * 0.9375 / 720 = 0.75.
        const double pixel = square ? 1.0 : (quarterTurn ? static_cast<double>(sar.den) / sar.num : av_q2d(sar));
        mt->shownAspect = shown.height() > 0 ? shown.width() * pixel / shown.height() : 0;
        // A missing rate, or one too large for the field, is reported as 0.
        mt->bitRate = par->bit_rate > 0 && par->bit_rate < INT32_MAX ? static_cast<int>(par->bit_rate) : 0;
    } else if (media::isAudioStream(st)) {
        mt->majorType = kMajorTypeAudio;
        mt->formatType = kFormatWaveFormatEx;
        mt->sampleRate = par->sample_rate;
        mt->channels = par->ch_layout.nb_channels;
        mt->bitRate = par->bit_rate > 0 && par->bit_rate < INT32_MAX ? static_cast<int>(par->bit_rate) : 0;
    }
    return kHrOk;
}

HResult MediaDetector::GetBitmapBits(double seconds, long width, long height, QImage* image)
{
    if (!image)
        return kHrPointer;
    *image = QImage();
    if (!d->ctx)
        return kHrUnexpected;
    // Zero has to be refused here because pictureToImage takes it as a request for the picture's
    // own size. The upper limit also keeps the later casts to int exact.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return kHrInvalidArg;
    int streamIndex = -1;
    if (const AVStream* st = d->currentStream(); st && media::isVideoStream(st))
        streamIndex = static_cast<int>(d->current);
    for (unsigned i = 0; streamIndex < 0 && i < d->ctx->nb_streams; ++i)
        if (media::isVideoStream(d->ctx->streams[i]))
            streamIndex = static_cast<int>(i);
    if (streamIndex < 0)
        return kHrInvalidMediaType;

    // 1.5 s becomes 15,000,000 units of 100 ns; negative times become 0.
    const ReferenceTime target = seconds > 0 ? static_cast<ReferenceTime>(seconds * kUnitsPerSecond) : 0;
    media::FramePtr picture;
    HResult hr = media::decodePictureAt(d->input, streamIndex, target, &picture);
    // This must precede the result test: a failed reopen leaves input without a context, and the
    // old pointer would dangle in the next call.
    d->ctx = d->input.ctx();  // a file that cannot seek is opened afresh
    if (Failed(hr))
        return hr;
    // Fetched only now, since a stream pointer taken before decoding may belong to a closed
    // context.
    AVStream* st = d->ctx->streams[streamIndex];
    *image = media::pictureToImage(picture.get(), static_cast<int>(width), static_cast<int>(height), &d->scaler,
        DisplayRotation(st), av_guess_sample_aspect_ratio(d->ctx, st, picture.get()));
    return image->isNull() ? kHrFail : kHrOk;
}

HResult MediaDetector::WriteBitmapBits(double seconds, long width, long height, const QString& bmpPath)
{
    QImage image;
    const HResult hr = GetBitmapBits(seconds, width, height, &image);
    if (Failed(hr))
        return hr;
    return media::writeBitmap24(image, bmpPath) ? kHrOk : kHrWriteFault;
}

}  // namespace velmora
