/*
 * Opens local media files with FFmpeg, positions them, decodes one picture and scales it into an
 * image. MediaInput owns the format context; opening, rewinding and a seek that falls back to
 * rewinding replace it, so raw context and stream pointers must be fetched again after such calls.
 * decodePictureAt seeks to a point before the target and lets decodeFromHere run forward until a
 * picture starts after it. Picture times are units of 100 ns from the file's start; small helpers
 * convert them from microseconds and stream time bases.
 */
#include "platform/media/media_file.h"

#include "base/display_rotation.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace velmora::media {

FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// Learned lengths are dropped with the old context, since openContext would otherwise put them on
// the next file. A container that states no duration is read through once, so opening a large one
// can take long.
HResult MediaInput::open(const QString& path)
{
    ctx_.reset();
    learnedStreamDurations_.clear();
    learnedDuration_ = AV_NOPTS_VALUE;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return kHrFileNotFound;
    if (info.isDir() || !info.isReadable())
        return kHrAccessDenied;
    // A named pipe blocks its reader until someone writes, a device may never end: neither is
    // opened on the window's thread.
    if (!info.isFile())
        return kHrUnknownFileType;
    path_ = info.absoluteFilePath();
    const HResult hr = openContext();
    if (Succeeded(hr) && ctx_->duration == AV_NOPTS_VALUE)
        learnLengthByReading();
    return hr;
}

// ctx_ is emptied first and assigned last, so a failure at any step leaves no context.
HResult MediaInput::openContext()
{
    ctx_.reset();
    // "file:" keeps names such as "http:..." or "concat:..." plain file names, and the
    // whitelist stops a playlist-like file from reaching anything but local files.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path_);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // FFmpeg hands back the options it did not use, so the dictionary is freed on success and
    // failure alike. A failed open has already freed raw.
    av_dict_free(&options);
    if (opened < 0)
        return opened == AVERROR(EACCES) ? kHrAccessDenied : kHrUnknownFileType;
    FormatContextPtr ctx(raw);
    if (avformat_find_stream_info(ctx.get(), nullptr) < 0 || ctx->nb_streams == 0)
        return kHrUnknownFileType;
    // The fresh context knows no more than the first one did, so the lengths found by the full
    // read are put back.
    if (learnedDuration_ != AV_NOPTS_VALUE) {
        ctx->duration = learnedDuration_;
        for (unsigned i = 0; i < ctx->nb_streams && i < learnedStreamDurations_.size(); ++i)
            ctx->streams[i]->duration = learnedStreamDurations_[i];
    }
    ctx_ = std::move(ctx);
    return kHrOk;
}

// Measures each stream from its packets. With a 1/1000 time base, a first time of 500 and a last
// packet at 9960 lasting 40, end is 10000 and the stream's duration 9500. The file's length is the
// latest end minus the file's start: with a start of 0.5 s, 9,500,000 microseconds.
void MediaInput::learnLengthByReading()
{
    AVFormatContext* ctx = ctx_.get();
    std::vector<std::int64_t> first(ctx->nb_streams, AV_NOPTS_VALUE);
    std::vector<std::int64_t> end(ctx->nb_streams, AV_NOPTS_VALUE);
    PacketPtr packet = makePacket();
    while (packet && av_read_frame(ctx, packet.get()) >= 0) {
        const unsigned i = static_cast<unsigned>(packet->stream_index);
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Packets come in decoding order, so their times can step back; hence the smallest start
        // and largest end are kept. The index test passes over streams that appear only while
        // reading.
        if (i < first.size() && ts != AV_NOPTS_VALUE) {
            if (first[i] == AV_NOPTS_VALUE || ts < first[i])
                first[i] = ts;
            const std::int64_t stop = ts + std::max<std::int64_t>(packet->duration, 0);
            if (end[i] == AV_NOPTS_VALUE || stop > end[i])
                end[i] = stop;
        }
        av_packet_unref(packet.get());
    }
    // AV_NOPTS_VALUE is the smallest 64-bit number, so any measured end wins the max. If no packet
    // had a time it remains, and openContext then leaves the lengths alone.
    std::int64_t longest = AV_NOPTS_VALUE;
    learnedStreamDurations_.assign(end.size(), AV_NOPTS_VALUE);
    for (size_t i = 0; i < end.size() && i < ctx->nb_streams; ++i) {
        if (end[i] == AV_NOPTS_VALUE)
            continue;
        const AVRational tb = ctx->streams[i]->time_base;
        learnedStreamDurations_[i] = end[i] - first[i];
        const std::int64_t micros = av_rescale_q(end[i], tb, AV_TIME_BASE_Q) - fileStartMicros(ctx);
        longest = std::max(longest, micros);
    }
    learnedDuration_ = longest;
    // Back to the start: such containers rarely seek, so open the file afresh.
    openContext();
}

// Aims at target minus backoff, but never before the file's start. Target 50,000,000 and backoff
// 20,000,000 give 3,000,000 microseconds after the start. True may also mean that the file was
// reopened at its head, so ctx() must be read again.
bool MediaInput::seekBefore(ReferenceTime target, ReferenceTime backoff)
{
    if (!ctx_)
        return false;
    AVFormatContext* ctx = ctx_.get();
    const std::int64_t start = fileStartMicros(ctx);
    std::int64_t micros = start + (target - backoff) / 10;
    if (micros < start)
        micros = start;
    if (av_seek_frame(ctx, -1, micros, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // Second try: the upper bound equals the wanted time, so a position after it does not qualify.
    if (avformat_seek_file(ctx, -1, INT64_MIN, micros, micros, 0) >= 0)
        return true;
    // The container cannot seek: start again from the beginning.
    return rewind();
}

bool MediaInput::rewind() { return Succeeded(openContext()); }

// Cover art in an audio file also has the video type; excluding attached pictures keeps such a
// file from passing as video.
bool isVideoStream(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool isAudioStream(const AVStream* stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; }

CodecContextPtr openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0)
        return nullptr;
    // The time base and thread count have to be set before avcodec_open2 to take effect on the
    // decoder.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    return ctx;
}

// An unknown start counts as 0; the marker itself would overflow the callers' sums.
std::int64_t fileStartMicros(const AVFormatContext* ctx)
{
    return ctx->start_time == AV_NOPTS_VALUE ? 0 : ctx->start_time;
}

// The container's microseconds times ten give 100 ns units. Without them the longest stream
// decides, and 0 means that no length is known.
ReferenceTime fileDuration(const AVFormatContext* ctx)
{
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        return ctx->duration * 10;
    ReferenceTime longest = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            longest = std::max(longest, av_rescale_q(st->duration, st->time_base, AVRational{1, kUnitsPerSecond}));
    }
    return longest;
}

double streamLengthSeconds(const AVFormatContext* ctx, const AVStream* stream)
{
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return stream->duration * av_q2d(stream->time_base);
    return static_cast<double>(fileDuration(ctx)) / kUnitsPerSecond;
}

double streamFrameRate(const AVStream* stream)
{
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        return av_q2d(stream->avg_frame_rate);
    if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0)
        return av_q2d(stream->r_frame_rate);
    return 0;
}

// ts must be a real time, not AV_NOPTS_VALUE. With a 1/90000 time base, ts 180000 is 20,000,000
// units; a file start of 1,400,000 microseconds takes off 14,000,000 and leaves 0.6 s. Subtracting
// the file's start, not the stream's, keeps the offsets between streams.
ReferenceTime toMediaTime(const AVFormatContext* ctx, const AVStream* stream, std::int64_t ts)
{
    return av_rescale_q(ts, stream->time_base, AVRational{1, kUnitsPerSecond}) - fileStartMicros(ctx) * 10;
}

std::int64_t frameTimestamp(const AVFrame* frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

QSize uprightSize(const AVStream* stream)
{
    const QSize stored(stream->codecpar->width, stream->codecpar->height);
    const int turn = DisplayRotation(stream);
    return turn == 90 || turn == 270 ? stored.transposed() : stored;
}

// Centres the largest rectangle of the given shape in the box. Shape 16:9 in 400x400 gets height
// 400 / 1.778 = 225 and starts at y = 87. A shape within kShapeSlack of the box's fills it,
// without thin bars, and the minimum of 1 keeps extreme shapes from becoming empty.
QRect placeInBox(double shape, QSize box)
{
    QRect place(QPoint(0, 0), box);
    if (shape <= 0 || box.isEmpty())
        return place;
    const double boxShape = static_cast<double>(box.width()) / box.height();
    if (shape > boxShape * (1 + kShapeSlack)) {
        const int fitted = std::max(1, static_cast<int>(std::lround(box.width() / shape)));
        place = QRect(0, (box.height() - fitted) / 2, box.width(), fitted);
    } else if (shape < boxShape * (1 - kShapeSlack)) {
        const int fitted = std::max(1, static_cast<int>(std::lround(box.height() * shape)));
        place = QRect((box.width() - fitted) / 2, 0, fitted, box.height());
    }
    return place;
}

// Scales first, then turns, then adds black bars where the shape does not fit the box. If either
// size is not positive, both come from the picture: 1920x1080 with square pixels and rotation 90
// gives 1080x1920, scaled as 1920x1080 before the turn. Returns a null image on failure.
QImage pictureToImage(
    const AVFrame* frame, int width, int height, SwsPtr* scaler, int rotation, AVRational pixelAspect)
{
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return QImage();
    const bool across = rotation == 90 || rotation == 270;
    // The picture's shape as shown, upright.
    const double aspect = pixelAspect.num > 0 && pixelAspect.den > 0 ? av_q2d(pixelAspect) : 1.0;
    const double shownWidth = frame->width * aspect, shownHeight = frame->height;
    const double shape = across ? shownHeight / shownWidth : shownWidth / shownHeight;
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(std::lround(across ? shownHeight : shownWidth));
        height = static_cast<int>(std::lround(across ? shownWidth : shownHeight));
    }
    if (width <= 0 || height <= 0)
        return QImage();
    // Where the picture goes in the box.
    const QRect place = placeInBox(shape, QSize(width, height));
    // Scaled to the size that the turn makes the picture's place.
    const int scaledWidth = across ? place.height() : place.width();
    const int scaledHeight = across ? place.width() : place.height();
    // QImage::Format_RGB32 is a native-endian 0xffRRGGBB word, which is AV_PIX_FMT_RGB32.
    SwsContext* sws =
        sws_getCachedContext(scaler->release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            scaledWidth, scaledHeight, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // sws_getCachedContext returns the old context or frees it and makes another. That is why the
    // holder gave it up with release() and now takes whatever came back, null included.
    scaler->reset(sws);
    if (!sws)
        return QImage();
    QImage image(scaledWidth, scaledHeight, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return QImage();
    if (rotation == 90 || rotation == 180 || rotation == 270)
        image = image.transformed(QTransform().rotate(rotation));
    if (place.size() == QSize(width, height))
        return image;
    QImage boxed(width, height, QImage::Format_RGB32);
    if (boxed.isNull())
        return QImage();
    // A new QImage holds undefined pixels, so the bars must be painted explicitly.
    boxed.fill(Qt::black);
    QPainter painter(&boxed);
    painter.drawImage(place.topLeft(), image);
    painter.end();
    return boxed;
}

namespace {

// One pass of decodePictureAt from wherever the file is positioned. Returns the picture on
// screen at target, or the first picture seen when every picture is later (firstAfter).
HResult decodeFromHere(AVFormatContext* ctx, int streamIndex, AVCodecContext* dec, ReferenceTime target,
    bool requireKey, FramePtr* best, ReferenceTime* bestTime, bool* firstAfter)
{
    const AVStream* stream = ctx->streams[streamIndex];
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    if (!packet || !frame)
        return kHrOutOfMemory;
    // After a seek, pictures before the first key picture may refer to ones never decoded, so they
    // are dropped. A pass from the start accepts every picture.
    bool sawKey = !requireKey;
    bool gotAny = false;
    // Pictures without a time follow the previous one by a frame.
    const double rate = streamFrameRate(stream);
    const ReferenceTime frameStep = rate > 0 ? static_cast<ReferenceTime>(kUnitsPerSecond / rate) : 400000;
    ReferenceTime previous = AV_NOPTS_VALUE;
    bool done = false;
    bool draining = false;
    *firstAfter = false;

    // Takes every picture the decoder has ready; stops at the first one that starts after
    // the target.
    auto receive = [&]() {
        while (!done) {
            const int r = avcodec_receive_frame(dec, frame.get());
            if (r < 0)
                return;
            // A picture without a time follows the previous one by a frame; the first one
            // after a seek into the middle cannot be placed and counts as late.
            const std::int64_t ts = frameTimestamp(frame.get());
            // target + 1 makes an unplaceable first picture set firstAfter, which sends the caller
            // further back.
            const ReferenceTime at = ts != AV_NOPTS_VALUE ? toMediaTime(ctx, stream, ts)
                : previous != AV_NOPTS_VALUE              ? previous + frameStep
                : requireKey                              ? target + 1
                                                          : 0;
            previous = at;
            if (!sawKey && (frame->key_frame || frame->pict_type == AV_PICTURE_TYPE_I))
                sawKey = true;
            if (!sawKey) {
                av_frame_unref(frame.get());
                continue;
            }
            // Each picture at or before the target replaces the last. At 25 fps with target
            // 500,000, the pictures at 0 and 400,000 are taken in turn, and the one at 800,000
            // ends the pass. A first picture that is already late is kept too, but flagged.
            if (at <= target || !gotAny) {
                if (!gotAny && at > target)
                    *firstAfter = true;
                gotAny = true;
                best->reset(av_frame_clone(frame.get()));
                *bestTime = at;
                av_frame_unref(frame.get());
                if (*firstAfter)
                    done = true;
                continue;
            }
            av_frame_unref(frame.get());
            done = true;
        }
    };

    while (!done) {
        if (!draining) {
            const int r = av_read_frame(ctx, packet.get());
            if (r < 0) {
                // End of file and read errors are treated alike: the null packet makes the decoder
                // release the pictures it still holds back. Without it, a target near the end
                // would miss the last ones.
                draining = true;
                avcodec_send_packet(dec, nullptr);
            } else {
                const bool ours = packet->stream_index == streamIndex;
                // receive() empties the decoder after each packet, so the next one finds room. A
                // packet the decoder rejects is passed over.
                if (ours)
                    avcodec_send_packet(dec, packet.get());
                av_packet_unref(packet.get());
                if (!ours)
                    continue;
            }
            receive();
        } else {
            receive();
            break;
        }
    }
    return *best ? kHrOk : kHrFail;
}

}  // namespace

// out is assigned only on success. A negative target counts as 0.
HResult decodePictureAt(MediaInput& input, int streamIndex, ReferenceTime target, FramePtr* out)
{
    if (!input.ctx())
        return kHrUnexpected;
    if (streamIndex < 0 || streamIndex >= static_cast<int>(input.ctx()->nb_streams))
        return kHrInvalidArg;
    CodecContextPtr dec = openDecoder(input.ctx()->streams[streamIndex], 1);
    if (!dec)
        return kHrCannotRender;
    if (target < 0)
        target = 0;

    FramePtr best;
    ReferenceTime bestTime = 0;
    bool firstAfter = false;
    auto decodeFrom = [&](bool requireKey) {
        // The decoder still holds pictures from the previous position, and once drained it takes
        // no packets until flushed. The context is read from input on each pass because the seek
        // before it may have replaced it.
        avcodec_flush_buffers(dec.get());
        best.reset();
        return decodeFromHere(input.ctx(), streamIndex, dec.get(), target, requireKey, &best, &bestTime, &firstAfter);
    };

    // A seek may land after the last key picture before the target (containers without an
    // index); then look further back.
    for (ReferenceTime backoff : kSeekBackoffs) {
        // A backoff this large would reach the start, which the pass after the loop covers. The
        // break skips the remaining entries too, so the list has to rise.
        if (backoff >= target)
            break;
        if (!input.seekBefore(target, backoff))
            return kHrFail;
        // A late first picture means that the seek landed past the key picture needed, so the next
        // backoff is tried.
        if (Succeeded(decodeFrom(true)) && !firstAfter) {
            *out = std::move(best);
            return kHrOk;
        }
    }

    // From the start. A picture later than the target is right only when it is the stream's
    // first; otherwise the seek did not reach the start and the file is read from its head.
    if (!input.seekBefore(0, 0))
        return kHrFail;
    HResult hr = decodeFrom(false);
    if (Succeeded(hr) && firstAfter) {
        const AVStream* st = input.ctx()->streams[streamIndex];
        const ReferenceTime first = st->start_time != AV_NOPTS_VALUE ? toMediaTime(input.ctx(), st, st->start_time) : 0;
        const double rate = streamFrameRate(st);
        const ReferenceTime step = rate > 0 ? static_cast<ReferenceTime>(kUnitsPerSecond / rate) : 400000;
        // One frame of tolerance: at 25 fps with the stream starting at 0, a first picture at
        // 400,000 is accepted, while one at 800,000 causes a reopen and a second pass. A video
        // that really starts at 0.5 s passes, because first is then 5,000,000.
        if (bestTime > first + step) {
            if (!input.rewind())
                return kHrFail;
            hr = decodeFrom(false);
        }
    }
    if (Succeeded(hr))
        *out = std::move(best);
    return hr;
}

}  // namespace velmora::media
