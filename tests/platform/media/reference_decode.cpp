/*
 * Turns a clip into a list of timed pictures with FFmpeg alone, and measures how far a window grab
 * is from one of them. decodeAllPictures sends packets through one decoder and collects the
 * results in drain, pictureAt selects from that list by time, and meanDifference scores the pair.
 * The band layout shares media::kShapeSlack with the media layer, so both sides use the same
 * limit. The remaining functions prepare input files: damaged AVI copies and paths in a shared
 * temporary folder.
 */
#include "tests/platform/media/reference_decode.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/media/media_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace velmora::test {

std::vector<ReferencePicture> decodeAllPictures(const QString& path, int width, int height)
{
    std::vector<ReferencePicture> pictures;
    AVFormatContext* fmt = nullptr;
    // On failure avformat_open_input frees the context itself, so there is nothing to close here.
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return pictures;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&fmt);
        return pictures;
    }
    AVStream* st = fmt->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    dec->pkt_timebase = st->time_base;
    avcodec_open2(dec, codec, nullptr);
    // The container's start time is in microseconds, and ten 100 ns units make one: 40000 becomes
    // 400000, or 0.04 s. Subtracting it makes picture times count from the file's start.
    const std::int64_t start = fmt->start_time == AV_NOPTS_VALUE ? 0 : fmt->start_time * 10;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    // A packet may yield no picture or several, since decoders hold some back to reorder them; the
    // loop runs until the decoder has no more to give.
    auto drain = [&]() {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            ReferencePicture p;
            // In the fallback, pictures at 4.92 and 4.96 s put the next at 2 * 4.96 - 4.92 = 5.00
            // s. With fewer than two before it, the time stays 0.
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                p.time = av_rescale_q(frame->best_effort_timestamp, st->time_base, AVRational{1, 10000000}) - start;
            else if (pictures.size() >= 2)  // the stream gave no time: one frame after the last
                p.time = 2 * pictures.back().time - pictures[pictures.size() - 2].time;
            // The picture's shape as shown decides its place: centred between black bands unless
            // it is within the slack of the box's shape.
            const AVRational sar = av_guess_sample_aspect_ratio(fmt, st, frame);
            // A sample aspect ratio with numerator 0 means unknown, and the pixels then count as
            // square.
            const double shape = frame->width * (sar.num > 0 ? av_q2d(sar) : 1.0) / frame->height;
            const double boxShape = static_cast<double>(width) / height;
            int w = width, h = height;
            // At most one side shrinks, so the picture never exceeds the box. A 2:1 frame outside
            // the slack gets 120 x 60 in a 120 x 90 box, with 15 black rows above and below.
            if (shape > boxShape * (1 + media::kShapeSlack))
                h = static_cast<int>(std::lround(width / shape));
            else if (shape < boxShape * (1 - media::kShapeSlack))
                w = static_cast<int>(std::lround(height * shape));
            QImage scaled(w, h, QImage::Format_RGB32);
            // Reuses the scaler while sizes and format stay the same and replaces it when they
            // change, so the result must be stored back.
            sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {scaled.bits(), nullptr, nullptr, nullptr};
            int strides[4] = {static_cast<int>(scaled.bytesPerLine()), 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            p.image = QImage(width, height, QImage::Format_RGB32);
            p.image.fill(Qt::black);
            // The left band is halved in pixels before it becomes bytes: for w = 91 in 120, 29 / 2
            // * 4 = 56. Multiplying first would give 58 and split a pixel.
            for (int y = 0; y < h; ++y)
                std::memcpy(p.image.scanLine((height - h) / 2 + y) + (width - w) / 2 * 4, scaled.constScanLine(y),
                    static_cast<size_t>(w) * 4);
            pictures.push_back(std::move(p));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        // Draining after each accepted packet keeps the decoder's output from filling up, which
        // would make it refuse the next one.
        if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) >= 0)
            drain();
        av_packet_unref(pkt);
    }
    // The null packet tells the decoder that the input has ended; without it the pictures still
    // held back would be missing from the end of the list.
    avcodec_send_packet(dec, nullptr);
    drain();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return pictures;
}

// A time before the first picture gives the first one, and an empty list gives null. The result
// points into the vector and is valid only while that stays unchanged.
const ReferencePicture* pictureAt(const std::vector<ReferencePicture>& pictures, std::int64_t t)
{
    const ReferencePicture* found = pictures.empty() ? nullptr : &pictures.front();
    for (const auto& p : pictures)
        if (p.time <= t)
            found = &p;
    return found;
}

double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Images that cannot be compared get the worst score, so they fail any check for a small
    // difference.
    if (x.size() != y.size() || x.isNull())
        return 255.0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Averaged over three channels: if only red is off by 6 in every pixel, the result is 2.0.
    return sum / (3.0 * x.width() * x.height());
}

bool writeUndecodableCopy(const QString& from, const QString& to, bool breakVideo)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    const int headerEnd = bytes.indexOf("movi");
    if (headerEnd < 0)
        return false;
    if (breakVideo) {
        // The video FourCC appears in the stream header and in the bitmap header.
        int at = 0;
        int replaced = 0;
        // The search position need not move on, because the replaced tag no longer matches. Tags
        // of equal length keep all chunk sizes and offsets valid, and matches after the header are
        // left alone.
        while ((at = bytes.indexOf("FMP4", at)) >= 0 && at < headerEnd) {
            bytes.replace(at, 4, "QQQQ");
            ++replaced;
        }
        if (replaced == 0)
            return false;
    } else {
        // The audio format tag opens the "strf" chunk that follows the "auds" stream header.
        const int auds = bytes.indexOf("auds");
        const int strf = auds < 0 ? -1 : bytes.indexOf("strf", auds);
        if (strf < 0 || strf > headerEnd)
            return false;
        // Skips the chunk's four-byte name and four-byte size to reach the two bytes of the format
        // tag.
        bytes[strf + 8] = 0x77;
        bytes[strf + 9] = 0x77;
    }
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QString clipPath(const QString& name)
{
    // Made on the first call and removed when the program ends, so a clip made by one test is
    // still there for the next.
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/') + name;
}

}  // namespace velmora::test
