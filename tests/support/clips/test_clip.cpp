// Writes synthetic clips: for each stream an encoder fed with generated frames, muxed in
// presentation order. Every FFmpeg object is owned by a unique_ptr with the library's free
// function, so every failure path releases what was made.
#include "tests/support/clips/test_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "base/av_handles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace velmora::test {
namespace {

using velmora::CodecContextPtr;
using velmora::FramePtr;
using velmora::PacketPtr;
using velmora::SwsPtr;
using OutputPtr = velmora::OutputFilePtr;

// The state of one output stream while a clip is written. addVideo or addAudio fills it before the
// header is written, feedNext then moves it on by one frame per call, and drainPackets passes on
// what the encoder gives back. Content time (nextPts, endPts) and the clock written to the file
// (clockUs) are kept apart, so a clip can start at any clock without a change in what is painted.
struct StreamWriter {
    AVStream* stream = nullptr;
    CodecContextPtr enc;
    FramePtr frame;    // in the encoder's format
    FramePtr pattern;  // 4:2:0 source picture when the encoder wants another format
    // Set together with pattern or not at all; feedNext tests it to know whether to paint into
    // pattern and convert.
    SwsPtr sws;
    // Counts pictures at a fixed rate, milliseconds at a variable one, and samples for sound.
    int64_t nextPts = 0;     // in the encoder's time base
    int64_t endPts = 0;      // first pts past the clip
    int64_t frameIndex = 0;  // pictures painted so far (the pattern's position)
    // In microseconds. drainPackets adds it to finished packets, so the encoder does not see it.
    int64_t clockUs = 0;     // container clock of content time 0
    bool variableRate = false;
    int variant = 0;  // stream number, so that twin streams differ
    ClipPicture picture = ClipPicture::Moving;
    int rotation = 0;  // with orientation marks: the clockwise turn a player gives them
    bool marks = false;
    // Set once the encoder has handed over its last packet; writeClipPart ends when all its
    // streams have this.
    bool flushed = false;
    std::vector<double> flashes;  // ClipPicture::Flash: onsets in seconds
    double pixelAspect = 1;       // stored pixel's width / height
};

// Keeps the encoders' chatter out of test logs while a clip is written.
class QuietLibraries {
public:
    // The log level belongs to the whole process, not to one clip, so the old one is put back on
    // every way out of makeClip.
    QuietLibraries() : saved_(av_log_get_level()) { av_log_set_level(AV_LOG_ERROR); }
    ~QuietLibraries() { av_log_set_level(saved_); }
    QuietLibraries(const QuietLibraries&) = delete;
    QuietLibraries& operator=(const QuietLibraries&) = delete;
private:
    int saved_;
};

std::string errorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

int fail(std::string* error, const std::string& text, int code)
{
    if (error)
        *error = text + (code < 0 ? ": " + errorText(code) : std::string());
    // The result is negative in any case: a code of 0 or more becomes AVERROR(EINVAL), so callers
    // can return it straight away as a failure.
    return code < 0 ? code : AVERROR(EINVAL);
}

// A diagonal gradient that scrolls one step per frame, a bright box moving across the picture
// and chroma that drifts with time.
void paintMoving(AVFrame* f, int64_t index, int variant)
{
    const int w = f->width, h = f->height;
    // Three steps of brightness per picture; each further stream starts 40 steps on, so twin
    // streams differ at the same moment.
    const int shift = static_cast<int>(index * 3 + variant * 40);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        // The mask wraps at 128, which keeps the brightness within 32 to 159, darker than the box
        // at 235.
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<uint8_t>(32 + ((x + 2 * y + shift) & 0x7f));
    }
    const int box = std::max(2, std::min(w, h) / 4);
    // The remainder keeps the box inside: at 176x144 the box is 36 wide and bx runs from 0 to 139.
    // The lower limit of 1 avoids a division by zero when the box is as wide as the picture.
    const int bx = static_cast<int>((index * 5) % std::max(1, w - box));
    const int by = static_cast<int>((index * 3) % std::max(1, h - box));
    for (int y = by; y < by + box && y < h; ++y)
        for (int x = bx; x < bx + box && x < w; ++x)
            f->data[0][static_cast<ptrdiff_t>(y) * f->linesize[0] + x] = 235;
    // Half the size rounded up, as 4:2:0 needs for odd sizes: 175 pixels have 88 chroma samples.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
        uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
        for (int x = 0; x < cw; ++x) {
            u[x] = static_cast<uint8_t>(64 + ((x + shift) & 0x7f));
            v[x] = static_cast<uint8_t>(64 + ((y + 2 * shift) & 0x7f));
        }
    }
}

// Soft blobs of light and colour that pan one pixel a frame, and a ball that crosses them:
// detail and motion of the kind a camera films, which encoders predict well.
void paintPanning(AVFrame* f, int64_t index)
{
    const int w = f->width, h = f->height;
    const double pan = static_cast<double>(index);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            // Adding pan to x moves the whole pattern: what stands at x + 1 in one picture stands
            // at x in the next. That exact shift is what motion prediction finds.
            const double u = (x + pan) / w, v = static_cast<double>(y) / h;
            const double light = 0.5 + 0.25 * std::sin(6.0 * u + 2.0 * std::sin(3.0 * v)) +
                0.2 * std::cos(9.0 * v - 4.0 * u) + 0.05 * std::sin(40.0 * u) * std::sin(30.0 * v);
            // The waves add up to at most 0.5 either side of 0.5, so light stays within 0 to 1 and
            // maps onto the video range 16 to 235; the clamp only catches rounding.
            row[x] = static_cast<uint8_t>(std::clamp(16.0 + 219.0 * light, 16.0, 235.0));
        }
    }
    const int r = std::max(3, std::min(w, h) / 10);
    // Keeps the whole ball in view: at 176x144 r is 14 and cx runs from 14 to 161, then starts
    // again at the left.
    const int cx = static_cast<int>(r + (index * 2) % std::max(1, w - 2 * r));
    // Swings a quarter of the height up and down, once in about 94 pictures (2 pi times 15).
    const int cy = static_cast<int>(h / 2 + (h / 4) * std::sin(index / 15.0));
    for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
        for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                f->data[0][static_cast<ptrdiff_t>(y) * f->linesize[0] + x] = 225;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        uint8_t* cb = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
        uint8_t* cr = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
        for (int x = 0; x < cw; ++x) {
            // A chroma sample covers two luma pixels, so x and y are doubled to keep the colour
            // moving along with the light.
            const double u = (2 * x + pan) / w, v = 2.0 * y / h;
            cb[x] = static_cast<uint8_t>(128 + 40 * std::sin(3.0 * u + v));
            cr[x] = static_cast<uint8_t>(128 + 40 * std::cos(2.0 * v - u));
        }
    }
}

// Grain that differs per pixel and per frame, the same on every run.
void addGrain(AVFrame* f, int64_t index)
{
    // Seeded from the picture's number alone, so a picture gets the same grain whichever pictures
    // were painted before it. Unsigned arithmetic wraps, which the generator relies on.
    uint32_t state = static_cast<uint32_t>(index) * 2654435761u + 12345u;
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte, because the low bits of such a generator repeat after few steps.
            // The result lies between -12 and 12.
            const int grain = static_cast<int>((state >> 24) % 25) - 12;
            row[x] = static_cast<uint8_t>(std::clamp(row[x] + grain, 16, 235));
        }
    }
}

// Declared ahead because paintPicture, which chooses between the painters, stands before both
// definitions.
void paintPattern(AVFrame* f, int64_t index, int variant, ClipPicture picture);
void paintMarks(AVFrame* f, int64_t index, int rotation);

// Writes sample `index` of `channel` (-1 ... 1) in any of the common sample formats.
void putSample(AVFrame* f, int channel, int index, double s)
{
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int plane = planar ? channel : 0;
    // Planar formats have one plane per channel; packed ones hold the channels in turn in plane 0.
    // In packed stereo, sample 5 of channel 1 is at index 11.
    const int idx = planar ? index : index * f->ch_layout.nb_channels + channel;
    // Asking for the packed twin lets one case serve both layouts of a sample type. The list must
    // match sampleFormatSupported, otherwise a frame would be sent without its samples written.
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(f->data[plane])[idx] = static_cast<int16_t>(s * 32767); break;
    case AV_SAMPLE_FMT_S32: reinterpret_cast<int32_t*>(f->data[plane])[idx] = static_cast<int32_t>(s * 2147483647.0); break;
    case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(f->data[plane])[idx] = static_cast<float>(s); break;
    case AV_SAMPLE_FMT_DBL: reinterpret_cast<double*>(f->data[plane])[idx] = s; break;
    // Unsigned samples rest at 128: -1 gives 1 and 1 gives 255.
    case AV_SAMPLE_FMT_U8: f->data[plane][idx] = static_cast<uint8_t>(128 + s * 127); break;
    default: break;
    }
}

// The end is not included: a flash that starts at 1 s and lasts length is over at exactly 1 s +
// length. Pictures and beeps ask here with the same onsets and different lengths, which is what
// makes them start together.
bool inFlash(const std::vector<double>& flashes, double t, double length)
{
    // A microsecond early, so that an onset that is a rounded picture time still counts.
    return std::any_of(flashes.begin(), flashes.end(), [&](double at) { return t >= at - 1e-6 && t < at + length; });
}

void fillPicture(AVFrame* f, uint8_t luma)
{
    for (int y = 0; y < f->height; ++y)
        std::fill_n(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], f->width, luma);
    // 128 in both chroma planes is no colour, so the picture is a plain grey of the given
    // brightness.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < (f->height + 1) / 2; ++y)
            std::fill_n(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p], (f->width + 1) / 2, uint8_t{128});
}

// A disc that is round once each stored pixel is shown pixelAspect times as wide as it is high.
void paintCircle(AVFrame* f, double pixelAspect)
{
    fillPicture(f, 90);
    // Measured in rows, since the pixel aspect stretches only the width.
    const double radius = kCircleShare * f->height / 2;
    const double cx = f->width / 2.0, cy = f->height / 2.0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            // The half moves to the pixel's centre, so the disc is symmetric. With an aspect of
            // 64:45 (1.422), a radius of 100 rows reaches about 70 stored columns to each side,
            // which are shown 100 wide.
            const double dx = (x + 0.5 - cx) * pixelAspect, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius)
                f->data[0][static_cast<ptrdiff_t>(y) * f->linesize[0] + x] = 235;
        }
}

void paintPicture(AVFrame* f, const StreamWriter& w, double seconds)
{
    // Orientation marks win over the picture kind. Flashes go by time, because they must meet the
    // beeps; the patterns go by the picture's number.
    if (w.marks)
        paintMarks(f, w.frameIndex, w.rotation);
    else if (w.picture == ClipPicture::Flash)
        fillPicture(f, inFlash(w.flashes, seconds, kFlashSec) ? 235 : 40);
    else if (w.picture == ClipPicture::Circle)
        paintCircle(f, w.pixelAspect);
    else
        paintPattern(f, w.frameIndex, w.variant, w.picture);
}

// Silence with a 1 kHz beep, half full scale, from each flash onset.
void paintBeeps(AVFrame* f, int64_t firstSample, int sampleRate, const std::vector<double>& flashes)
{
    for (int i = 0; i < f->nb_samples; ++i) {
        // Time runs from the start of the content, not of the frame, so the tone goes on without a
        // break from one frame to the next.
        const double t = static_cast<double>(firstSample + i) / sampleRate;
        const double s = inFlash(flashes, t, kBeepSec) ? 0.5 * std::sin(2 * M_PI * 1000 * t) : 0.0;
        for (int c = 0; c < f->ch_layout.nb_channels; ++c)
            putSample(f, c, i, s);
    }
}

void paintPattern(AVFrame* f, int64_t index, int variant, ClipPicture picture)
{
    if (picture == ClipPicture::Panning || picture == ClipPicture::Noisy)
        paintPanning(f, index);
    else
        paintMoving(f, picture == ClipPicture::Still ? 0 : index, variant);
    // Grain goes on top of the finished pan, since it changes the brightness already in the frame.
    if (picture == ClipPicture::Noisy)
        addGrain(f, index);
}

// The four orientation marks, stored so that a player that turns the picture clockwise by
// `rotation` shows them upright; a small box moves down the middle so that pictures differ.
void paintMarks(AVFrame* f, int64_t index, int rotation)
{
    const int w = f->width, h = f->height;
    const bool across = rotation == 90 || rotation == 270;
    // For a quarter turn the upright picture has the stored sides swapped: 640x360 stored is
    // 360x640 upright, and the halves below are taken from those sizes.
    const int uprightW = across ? h : w, uprightH = across ? w : h;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            int ux = x, uy = y;  // where this stored pixel appears in the upright picture
            switch (rotation) {
            case 90:
                // The stored top-left pixel (0, 0) goes to (h - 1, 0), the upright top right, as a
                // clockwise quarter turn does.
                ux = h - 1 - y;
                uy = x;
                break;
            case 180:
                ux = w - 1 - x;
                uy = h - 1 - y;
                break;
            case 270:
                // The opposite turn: the stored top-left pixel goes to (0, w - 1), the upright
                // bottom left.
                ux = y;
                uy = w - 1 - x;
                break;
            default: break;
            }
            const bool left = ux < uprightW / 2, top = uy < uprightH / 2;
            row[x] = static_cast<uint8_t>(
                top ? (left ? kMarkTopLeft : kMarkTopRight) : (left ? kMarkBottomLeft : kMarkBottomRight));
        }
    }
    // Four positions in turn, so neighbouring pictures differ while the corners, which carry the
    // marks, stay the same.
    const int step = static_cast<int>(index % 4);
    for (int y = h / 2 - 1; y <= h / 2; ++y)
        for (int x = w / 2 - 2 + step; x < w / 2 + step - 1 && x < w; ++x)
            f->data[0][static_cast<ptrdiff_t>(y) * f->linesize[0] + x] = 128;
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < (h + 1) / 2; ++y)
            std::fill_n(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p], (w + 1) / 2, uint8_t{128});
}

// One tone per channel (220 Hz, 330 Hz, ...), half full scale, in any of the common sample formats.
void paintTone(AVFrame* f, int64_t firstSample, int sampleRate, int variant)
{
    for (int c = 0; c < f->ch_layout.nb_channels; ++c) {
        // Channel 0 of the first stream gets 220 Hz and channel 1 gets 440.5 Hz; the second stream
        // starts at 440 Hz. The extra half hertz per channel keeps those two apart.
        const double freq = 220.0 * (1 + c + variant) / 1.0 + 0.5 * c;
        for (int i = 0; i < f->nb_samples; ++i) {
            const double t = static_cast<double>(firstSample + i) / sampleRate;
            putSample(f, c, i, 0.5 * std::sin(2 * M_PI * freq * t));
        }
    }
}

// Says which encoder formats putSample can write; extend both together.
bool sampleFormatSupported(AVSampleFormat fmt)
{
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_U8: return true;
    default: return false;
    }
}

// Used when the clip names no sound bit rate. Most cases scale with the channels up to two, so MP2
// gets 64000 for mono and 128000 for stereo.
int defaultAudioBitrate(const AVCodec* codec, int channels)
{
    switch (codec->id) {
    case AV_CODEC_ID_MP2: return 64000 * std::min(channels, 2);
    case AV_CODEC_ID_AC3: return channels > 2 ? 384000 : 128000;
    case AV_CODEC_ID_AMR_NB: return 12200;
    default: return 48000 * std::min(channels, 2);
    }
}

// Intervals (ms) of a variable-rate recording: around 30 pictures a second, with the short and
// long gaps a phone camera makes.
constexpr int kVariableIntervalsMs[] = {33, 34, 33, 50, 33, 17, 33, 67};
// One round is 8 pictures in 300 ms. feedNext and flashOnsets both step through this table from
// its start, which is why an onset falls exactly on a picture.
constexpr int kVariableIntervalCount = sizeof kVariableIntervalsMs / sizeof kVariableIntervalsMs[0];

// Sets up one video stream: encoder, frame buffers and the range of pictures to paint. It must run
// before the header is written, because the muxer needs the finished stream parameters. On failure
// w is left half filled; its handles release what was made.
int addVideo(AVFormatContext* oc, const ClipSpec& clipSpec, double fromSec, double toSec, int variant, StreamWriter& w,
    std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(clipSpec.videoCodec.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        return fail(error, "no video encoder " + clipSpec.videoCodec, AVERROR_ENCODER_NOT_FOUND);
    w.stream = avformat_new_stream(oc, nullptr);
    w.enc.reset(avcodec_alloc_context3(codec));
    if (!w.stream || !w.enc)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    AVCodecContext* c = w.enc.get();
    c->width = clipSpec.width;
    c->height = clipSpec.height;
    // At a fixed rate one tick is one picture, so pts grows by 1. A variable rate needs finer
    // ticks and takes milliseconds.
    c->time_base = clipSpec.variableFrameRate ? AVRational{1, 1000} : AVRational{clipSpec.fpsDen, clipSpec.fpsNum};
    c->framerate = AVRational{clipSpec.fpsNum, clipSpec.fpsDen};
    c->gop_size = clipSpec.gopSize;
    // Starts from the encoder's first format, then prefers 4:2:0 wherever it is in the list, since
    // the painters write that directly and no conversion is needed.
    c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_YUV420P)
            c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = clipSpec.videoBitrate > 0 ? clipSpec.videoBitrate : 0;
    if (clipSpec.sampleAspectNum > 0 && clipSpec.sampleAspectDen > 0) {
        c->sample_aspect_ratio = AVRational{clipSpec.sampleAspectNum, clipSpec.sampleAspectDen};
        // Given to both the encoder and the stream, because the shape of a pixel can be stored in
        // the coded video and in the container.
        w.stream->sample_aspect_ratio = c->sample_aspect_ratio;
        w.pixelAspect = av_q2d(c->sample_aspect_ratio);
    }
    // Odd frame rates and sizes are part of what the tests want; let the encoders take them.
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        c->bit_rate = 0;
    }
    // The newer encoders are slow and talkative by default; tests want small clips quickly.
    if (clipSpec.videoCodec == "libx265") {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        av_opt_set(c->priv_data, "x265-params", "log-level=error", 0);
    } else if (clipSpec.videoCodec == "libvpx-vp9") {
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
    } else if (clipSpec.videoCodec == "libaom-av1") {
        av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
        av_opt_set(c->priv_data, "usage", "realtime", 0);
    } else if (clipSpec.videoCodec == "libsvtav1") {
        av_opt_set_int(c->priv_data, "preset", 12, 0);
    }
    // Containers such as MP4 keep the codec's headers once, outside the packets. The flag counts
    // only if set before the encoder is opened.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0)
        return fail(error, "cannot open video encoder " + clipSpec.videoCodec, rc);
    // Comes after opening, which is when the encoder has produced its headers and settled its
    // parameters.
    rc = avcodec_parameters_from_context(w.stream->codecpar, c);
    if (rc < 0)
        return fail(error, "video parameters", rc);
    // A proposal only; writing the header may replace it, so drainPackets reads the stream's value
    // afresh.
    w.stream->time_base = c->time_base;
    w.stream->avg_frame_rate = c->framerate;
    w.stream->r_frame_rate = c->framerate;
    // The stored pixels are not turned here. The matrix tells a player to do it, and paintMarks
    // gets the same angle below so that the marks come out upright.
    if (clipSpec.rotationDegrees != 0) {
        uint8_t* matrix = av_stream_new_side_data(w.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
        if (!matrix)
            return fail(error, "out of memory", AVERROR(ENOMEM));
        // A portrait phone clip stored sideways carries {0 1 0, -1 0 0, 0 0 1}: a clockwise quarter turn.
        av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), clipSpec.rotationDegrees);
    }
    w.rotation = clipSpec.rotationDegrees;
    w.marks = clipSpec.orientationMarks;

    w.frame.reset(av_frame_alloc());
    if (!w.frame)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    w.frame->format = c->pix_fmt;
    w.frame->width = c->width;
    w.frame->height = c->height;
    if ((rc = av_frame_get_buffer(w.frame.get(), 0)) < 0)
        return fail(error, "video frame", rc);
    // The painters know only 4:2:0, so any other encoder format gets a second frame to paint in
    // and a converter of the same size.
    if (c->pix_fmt != AV_PIX_FMT_YUV420P) {
        w.pattern.reset(av_frame_alloc());
        if (!w.pattern)
            return fail(error, "out of memory", AVERROR(ENOMEM));
        w.pattern->format = AV_PIX_FMT_YUV420P;
        w.pattern->width = c->width;
        w.pattern->height = c->height;
        if ((rc = av_frame_get_buffer(w.pattern.get(), 0)) < 0)
            return fail(error, "pattern frame", rc);
        w.sws.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_YUV420P, c->width, c->height, c->pix_fmt,
            SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!w.sws)
            return fail(error, "no picture conversion to the encoder's format", AVERROR(EINVAL));
    }
    w.variableRate = clipSpec.variableFrameRate;
    if (w.variableRate) {
        w.nextPts = llround(fromSec * 1000);
        w.endPts = llround(toSec * 1000);
    } else {
        // Rounds to the nearest picture: 2 s at 30000/1001 are 59.94, so 60 pictures. Two parts of
        // one clip round their common border alike, so no picture is lost or doubled there.
        w.nextPts = llround(fromSec * clipSpec.fpsNum / clipSpec.fpsDen);
        w.endPts = llround(toSec * clipSpec.fpsNum / clipSpec.fpsDen);
    }
    // At a fixed rate the second part of a clip goes on with the pattern where the first stopped;
    // at a variable rate the count and the table of intervals start anew.
    w.frameIndex = w.variableRate ? 0 : w.nextPts;
    w.variant = variant;
    w.picture = clipSpec.picture;
    if (w.picture == ClipPicture::Flash)
        w.flashes = flashOnsets(clipSpec);
    return 0;
}

// The counterpart of addVideo for sound, with the same place in the order of calls. The time base
// is one sample, so pts values are sample counts.
int addAudio(AVFormatContext* oc, const ClipSpec& clipSpec, double fromSec, double toSec, int variant, StreamWriter& w,
    std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(clipSpec.audioCodec.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
        return fail(error, "no audio encoder " + clipSpec.audioCodec, AVERROR_ENCODER_NOT_FOUND);
    w.stream = avformat_new_stream(oc, nullptr);
    w.enc.reset(avcodec_alloc_context3(codec));
    if (!w.stream || !w.enc)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    AVCodecContext* c = w.enc.get();
    c->sample_fmt = AV_SAMPLE_FMT_NONE;
    // Takes the first format of the encoder's list that putSample can write.
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (sampleFormatSupported(*f)) {
            c->sample_fmt = *f;
            break;
        }
    // Also reached when the encoder publishes no list; opening it decides whether S16 will do.
    if (c->sample_fmt == AV_SAMPLE_FMT_NONE)
        c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = clipSpec.sampleRate;
    av_channel_layout_default(&c->ch_layout, clipSpec.channels);
    c->bit_rate = clipSpec.audioBitrate > 0 ? clipSpec.audioBitrate : defaultAudioBitrate(codec, clipSpec.channels);
    c->time_base = AVRational{1, clipSpec.sampleRate};
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0)
        return fail(error, "cannot open audio encoder " + clipSpec.audioCodec, rc);
    rc = avcodec_parameters_from_context(w.stream->codecpar, c);
    if (rc < 0)
        return fail(error, "audio parameters", rc);
    w.stream->time_base = c->time_base;

    w.frame.reset(av_frame_alloc());
    if (!w.frame)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    w.frame->format = c->sample_fmt;
    w.frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&w.frame->ch_layout, &c->ch_layout);
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0;
    // Encoders without a fixed frame size get 1024 samples at a time. The count must be set before
    // av_frame_get_buffer, which sizes the buffers by it.
    w.frame->nb_samples = variable ? 1024 : c->frame_size;
    if ((rc = av_frame_get_buffer(w.frame.get(), 0)) < 0)
        return fail(error, "audio frame", rc);
    w.nextPts = llround(fromSec * clipSpec.sampleRate);
    w.endPts = llround(toSec * clipSpec.sampleRate);
    w.variant = variant;
    w.picture = clipSpec.picture;
    if (w.picture == ClipPicture::Flash)
        w.flashes = flashOnsets(clipSpec);
    return 0;
}

// Writes out whatever the encoder has ready. One frame can yield no packet or several, so it loops
// until the encoder wants more input (EAGAIN) or has ended (EOF); both are success.
int drainPackets(AVFormatContext* oc, StreamWriter& w, AVPacket* pkt, std::string* error)
{
    for (;;) {
        int rc = avcodec_receive_packet(w.enc.get(), pkt);
        if (rc == AVERROR(EAGAIN))
            return 0;
        if (rc == AVERROR_EOF) {
            w.flushed = true;
            return 0;
        }
        if (rc < 0)
            return fail(error, "encoding", rc);
        av_packet_rescale_ts(pkt, w.enc->time_base, w.stream->time_base);
        if (w.clockUs != 0) {
            // Converted into the stream's units: 1500000 microseconds are 135000 in units of
            // 1/90000 s.
            const int64_t shift = av_rescale_q(w.clockUs, AV_TIME_BASE_Q, w.stream->time_base);
            // The value for a missing time stamp must stay as it is; a shift would turn it into a
            // real-looking time.
            if (pkt->pts != AV_NOPTS_VALUE)
                pkt->pts += shift;
            if (pkt->dts != AV_NOPTS_VALUE)
                pkt->dts += shift;
        }
        pkt->stream_index = w.stream->index;
        rc = av_interleaved_write_frame(oc, pkt);
        if (rc < 0)
            return fail(error, "writing a packet", rc);
    }
}

// Sends the next frame of the stream (or the end of the stream) to its encoder.
int feedNext(AVFormatContext* oc, StreamWriter& w, AVPacket* pkt, int sampleRate, std::string* error)
{
    AVCodecContext* c = w.enc.get();
    int rc;
    if (w.nextPts >= w.endPts) {
        // A null frame tells the encoder that no more will come and makes it release the pictures
        // it held back.
        rc = avcodec_send_frame(c, nullptr);
        if (rc < 0 && rc != AVERROR_EOF)
            return fail(error, "flushing", rc);
        rc = drainPackets(oc, w, pkt, error);
        w.flushed = true;
        return rc;
    }
    AVFrame* f = w.frame.get();
    // The encoder may still hold the buffer of the frame sent before; this gives a fresh one in
    // that case, so painting does not alter a picture waiting to be encoded.
    if ((rc = av_frame_make_writable(f)) < 0)
        return fail(error, "frame", rc);
    if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (w.sws) {
            if ((rc = av_frame_make_writable(w.pattern.get())) < 0)
                return fail(error, "frame", rc);
            // The time handed over is content time in seconds, without clockUs, and so matches the
            // flash onsets.
            paintPicture(w.pattern.get(), w, w.nextPts * av_q2d(c->time_base));
            sws_scale(w.sws.get(), w.pattern->data, w.pattern->linesize, 0, c->height, f->data, f->linesize);
        } else {
            paintPicture(f, w, w.nextPts * av_q2d(c->time_base));
        }
        f->pts = w.nextPts;
        // The interval is looked up before the index moves on: the first pictures come at 0, 33,
        // 67 and 100 ms.
        w.nextPts += w.variableRate ? kVariableIntervalsMs[w.frameIndex % kVariableIntervalCount] : 1;
        ++w.frameIndex;
    } else {
        const bool variable = (c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0;
        // Example with 1024 samples a frame: 44100 samples fill 43 frames and leave 68. A
        // variable-size encoder gets a last frame of 68; a fixed-size one gets a full frame that
        // runs 956 samples past the end.
        const int64_t left = w.endPts - w.nextPts;
        // Fixed-size encoders get whole frames (the last one padded with the tone); others the rest.
        if (variable && left < f->nb_samples)
            f->nb_samples = static_cast<int>(left);
        if (w.picture == ClipPicture::Flash)
            paintBeeps(f, w.nextPts, sampleRate, w.flashes);
        else
            paintTone(f, w.nextPts, sampleRate, w.variant);
        f->pts = w.nextPts;
        w.nextPts += f->nb_samples;
    }
    rc = avcodec_send_frame(c, f);
    if (rc < 0)
        return fail(error, "encoding", rc);
    return drainPackets(oc, w, pkt, error);
}

}  // namespace

// Lists when the flashes of a clip begin, one for each whole second from 1 on. A flash can start
// only with a picture, so each second is moved to the first picture at or after it. The sound uses
// the same list, so beep and flash begin at the same content time.
std::vector<double> flashOnsets(const ClipSpec& clipSpec)
{
    std::vector<double> onsets;
    for (int second = 1; second + kFlashSec < clipSpec.durationSec; ++second) {
        if (clipSpec.variableFrameRate) {
            int64_t ms = 0;
            // Adds up intervals as feedNext does. For 1000 ms, three rounds make 900 and 33, 34
            // and 33 more reach 1000.
            for (int i = 0; ms < second * 1000; ++i)
                ms += kVariableIntervalsMs[i % kVariableIntervalCount];
            onsets.push_back(ms / 1000.0);
        } else {
            // Division rounded up: at 30000/1001, second 1 gives 31000 / 1001 = 30, and picture 30
            // is shown at 1.001 s.
            const int64_t picture = (int64_t{second} * clipSpec.fpsNum + clipSpec.fpsDen - 1) / clipSpec.fpsDen;
            onsets.push_back(static_cast<double>(picture) * clipSpec.fpsDen / clipSpec.fpsNum);
        }
    }
    // Moving the onset to a later picture can push the last flash over the end of the clip; it is
    // dropped, so each listed flash is shown in full.
    if (!onsets.empty() && onsets.back() + kFlashSec >= clipSpec.durationSec)
        onsets.pop_back();
    return onsets;
}

namespace {

// Gives the muxer's name, not a file extension; Wmv and Asf share one muxer.
std::string kindContainer(ClipKind kind)
{
    switch (kind) {
    case ClipKind::Avi: return "avi";
    case ClipKind::MpegPs: return "mpeg";
    case ClipKind::VcdDat: return "vcd";
    case ClipKind::Wmv:
    case ClipKind::Asf: return "asf";
    case ClipKind::Mov: return "mov";
    case ClipKind::Mp4: return "mp4";
    case ClipKind::Rm: return "rm";
    case ClipKind::Swf: return "swf";
    }
    return "avi";
}

}  // namespace

const std::vector<ClipKind>& allClipKinds()
{
    // Written out by hand, so a new kind must be added here as well as in the switches.
    static const std::vector<ClipKind> kinds = {ClipKind::Avi, ClipKind::MpegPs, ClipKind::VcdDat, ClipKind::Wmv,
        ClipKind::Asf, ClipKind::Mov, ClipKind::Mp4, ClipKind::Rm, ClipKind::Swf};
    return kinds;
}

bool hasEncoder(const std::string& name) { return avcodec_find_encoder_by_name(name.c_str()) != nullptr; }

// A clip description with codecs that belong in the kind's container; what is not set here keeps
// the ClipSpec defaults.
ClipSpec presetClip(ClipKind kind)
{
    ClipSpec s;
    s.container = kindContainer(kind);
    switch (kind) {
    case ClipKind::Avi:
        s.videoCodec = "mpeg4";
        s.audioCodec = "libmp3lame";
        break;
    case ClipKind::MpegPs:
    case ClipKind::VcdDat:
        s.videoCodec = "mpeg1video";
        s.audioCodec = "mp2";
        break;
    case ClipKind::Wmv:
    case ClipKind::Asf:
        s.videoCodec = "wmv2";
        s.audioCodec = "wmav2";
        break;
    case ClipKind::Mov:
    case ClipKind::Mp4:
        // libx264 is not part of every FFmpeg build, so the clip falls back to the built-in MPEG-4
        // encoder.
        s.videoCodec = hasEncoder("libx264") ? "libx264" : "mpeg4";
        s.audioCodec = "aac";
        break;
    case ClipKind::Rm:
        // RealVideo 1 takes only sizes that are multiples of 16.
        s.videoCodec = "rv10";
        s.audioCodec = "ac3";
        s.sampleRate = 48000;
        s.width = 176;
        s.height = 144;
        break;
    case ClipKind::Swf:
        s.videoCodec = "flv";
        s.audioCodec = "libmp3lame";
        // The SWF muxer takes MP3 only at 11025, 22050 or 44100 Hz.
        s.sampleRate = 22050;
        break;
    }
    return s;
}

// Width and height are those stored in the file: 640x360 with a turn of 90 is shown as 360x640.
// The marks are switched on so a test can tell which way up the picture came out.
ClipSpec phoneClip(const std::string& container, const std::string& videoCodec, int storedWidth, int storedHeight,
    int rotationDegrees, double seconds)
{
    ClipSpec s;
    s.container = container;
    s.videoCodec = videoCodec;
    // WebM does not take AAC; Opus is one of its two sound formats, and 48000 Hz is a rate it
    // accepts.
    s.audioCodec = container == "webm" ? "libopus" : "aac";
    s.sampleRate = 48000;
    s.width = storedWidth;
    s.height = storedHeight;
    s.durationSec = seconds;
    s.rotationDegrees = rotationDegrees;
    s.orientationMarks = true;
    return s;
}

ClipSpec widescreenDvdClip(double seconds)
{
    ClipSpec clipSpec;
    clipSpec.container = "mpeg";
    clipSpec.videoCodec = "mpeg2video";
    clipSpec.audioCodec = "mp2";
    clipSpec.width = 720;
    clipSpec.height = 576;
    // Each pixel is shown 64/45 as wide as high: 720 columns look like 1024, and 1024x576 is 16:9.
    // The circle is round only if that is respected.
    clipSpec.sampleAspectNum = 64;
    clipSpec.sampleAspectDen = 45;
    clipSpec.durationSec = seconds;
    clipSpec.picture = ClipPicture::Circle;
    return clipSpec;
}

std::string clipExtension(ClipKind kind)
{
    // Unlike the muxer names, the extensions tell Wmv from Asf.
    switch (kind) {
    case ClipKind::Avi: return ".avi";
    case ClipKind::MpegPs: return ".mpg";
    case ClipKind::VcdDat: return ".dat";
    case ClipKind::Wmv: return ".wmv";
    case ClipKind::Asf: return ".asf";
    case ClipKind::Mov: return ".mov";
    case ClipKind::Mp4: return ".mp4";
    case ClipKind::Rm: return ".rm";
    case ClipKind::Swf: return ".swf";
    }
    return ".bin";
}

std::string clipKindName(ClipKind kind)
{
    switch (kind) {
    case ClipKind::Avi: return "avi";
    case ClipKind::MpegPs: return "mpegps";
    case ClipKind::VcdDat: return "vcddat";
    case ClipKind::Wmv: return "wmv";
    case ClipKind::Asf: return "asf";
    case ClipKind::Mov: return "mov";
    case ClipKind::Mp4: return "mp4";
    case ClipKind::Rm: return "rm";
    case ClipKind::Swf: return "swf";
    }
    return "unknown";
}

namespace {

// Writes content time [fromSec, toSec) of the clip, stamped with the container clock clockSec at
// content time 0.
int writeClipPart(const ClipSpec& clipSpec, const std::string& path, double fromSec, double toSec, double clockSec,
    std::string* error)
{
    // Either an empty codec name or a count of 0 leaves a kind of stream out.
    const bool video = !clipSpec.videoCodec.empty() && clipSpec.videoStreams > 0;
    const bool audio = !clipSpec.audioCodec.empty() && clipSpec.audioStreams > 0;
    if (!video && !audio)
        return fail(error, "a clip needs at least one stream", AVERROR(EINVAL));
    // The whole description is checked, picture sizes even for a clip of sound alone. The rates
    // are divided by later on, so 0 must not get through.
    if (clipSpec.durationSec <= 0 || clipSpec.fpsNum <= 0 || clipSpec.fpsDen <= 0 || clipSpec.width <= 0 ||
        clipSpec.height <= 0 || clipSpec.sampleRate <= 0 || clipSpec.channels <= 0)
        return fail(error, "bad clip description", AVERROR(EINVAL));

    AVFormatContext* raw = nullptr;
    // Without a container name the muxer is chosen by the extension of path.
    int rc = avformat_alloc_output_context2(
        &raw, nullptr, clipSpec.container.empty() ? nullptr : clipSpec.container.c_str(), path.c_str());
    if (rc < 0 || !raw)
        return fail(error, "no muxer for " + (clipSpec.container.empty() ? path : clipSpec.container), rc);
    OutputPtr oc(raw);

    std::vector<StreamWriter> writers;
    writers.reserve(static_cast<size_t>((video ? clipSpec.videoStreams : 0) + (audio ? clipSpec.audioStreams : 0)));
    for (int i = 0; video && i < clipSpec.videoStreams; ++i) {
        writers.emplace_back();
        if ((rc = addVideo(oc.get(), clipSpec, fromSec, toSec, i, writers.back(), error)) < 0)
            return rc;
    }
    for (int i = 0; audio && i < clipSpec.audioStreams; ++i) {
        writers.emplace_back();
        if ((rc = addAudio(oc.get(), clipSpec, fromSec, toSec, i, writers.back(), error)) < 0)
            return rc;
    }

    // Some formats do their own output and must not be given an opened file.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return fail(error, "cannot create " + path, rc);
    }
    rc = avformat_write_header(oc.get(), nullptr);
    if (rc < 0)
        return fail(error, "muxer refused the streams", rc);
    // The same clock for all streams keeps picture and sound together. It has to be set before the
    // first packet is drained.
    for (auto& w : writers)
        w.clockUs = llround(clockSec * AV_TIME_BASE);

    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    // Feed the stream that is furthest behind, so the muxer gets the streams interleaved.
    for (;;) {
        StreamWriter* next = nullptr;
        for (auto& w : writers) {
            if (w.flushed)
                continue;
            // Compares times in different units: picture 25 at 1/25 s equals sample 48000 at
            // 1/48000 s. On a tie the earlier stream in the list goes first, which puts video
            // before sound.
            if (!next || av_compare_ts(w.nextPts, w.enc->time_base, next->nextPts, next->enc->time_base) < 0)
                next = &w;
        }
        if (!next)
            break;
        if ((rc = feedNext(oc.get(), *next, pkt.get(), clipSpec.sampleRate, error)) < 0)
            return rc;
    }
    // Reached when all encoders are flushed; it also writes out the packets the muxer still holds
    // for interleaving.
    rc = av_write_trailer(oc.get());
    if (rc < 0)
        return fail(error, "writing the trailer", rc);
    return 0;
}

bool readAll(const std::string& path, std::string& data);
bool writeAll(const std::string& path, const std::string& data);

}  // namespace

// Writes the clip in one go, or in two parts when its clock jumps inside the clip. A jump at or
// outside the ends counts as none. Returns 0 or a negative error.
int makeClip(const ClipSpec& clipSpec, const std::string& path, std::string* error)
{
    QuietLibraries quiet;
    const bool jumps = clipSpec.jumpBySec != 0 && clipSpec.jumpAtSec > 0 && clipSpec.jumpAtSec < clipSpec.durationSec;
    if (!jumps)
        return writeClipPart(clipSpec, path, 0, clipSpec.durationSec, clipSpec.clockStartSec, error);
    // A recording paused and resumed, or a broadcast splice: two recordings one after the other,
    // the second one's clock off by the jump.
    const std::string first = path + ".part1", second = path + ".part2";
    int rc = writeClipPart(clipSpec, first, 0, clipSpec.jumpAtSec, clipSpec.clockStartSec, error);
    // Content goes on at jumpAtSec while the clock is moved: with a jump of 100 s at 2 s and a
    // start of 0, the second part begins at clock 102.
    if (rc >= 0)
        rc = writeClipPart(clipSpec, second, clipSpec.jumpAtSec, clipSpec.durationSec,
            clipSpec.clockStartSec + clipSpec.jumpBySec, error);
    std::string a, b;
    // The parts are joined byte for byte, headers included, so the container must be one that
    // readers accept in that form, as they do MPEG program streams.
    if (rc >= 0 && !(readAll(first, a) && readAll(second, b) && writeAll(path, a + b)))
        rc = fail(error, "cannot join the parts into " + path, AVERROR(EIO));
    // Runs after a failure too, so no part is left behind; removing a file that was not made does
    // nothing.
    std::remove(first.c_str());
    std::remove(second.c_str());
    return rc;
}

namespace {
bool readAll(const std::string& path, std::string& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeAll(const std::string& path, const std::string& data)
{
    // An existing file is replaced, not added to.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}
}  // namespace

bool writeTruncatedCopy(const std::string& from, const std::string& to, double keepFraction)
{
    std::string data;
    if (!readAll(from, data))
        return false;
    // Cuts the end off: 1000 bytes at 0.25 keep the first 250. Fractions outside 0 to 1 count as
    // the nearer end, so the copy never grows.
    data.resize(static_cast<size_t>(data.size() * std::clamp(keepFraction, 0.0, 1.0)));
    return writeAll(to, data);
}

bool writeJunkMiddleCopy(const std::string& from, const std::string& to)
{
    std::string data;
    if (!readAll(from, data))
        return false;
    // A fixed seed gives the same junk on each run, so a failing test can be repeated.
    std::mt19937 rng(7);
    // Overwrites the middle third in place: of 900 bytes, 300 to 599 change. The size, the start
    // and the end stay as they were.
    for (size_t i = data.size() / 3; i < data.size() * 2 / 3; ++i)
        data[i] = static_cast<char>(rng() & 0xff);
    return writeAll(to, data);
}

// The same seed and size give the same bytes again.
bool writeRandomFile(const std::string& path, size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string data(bytes, '\0');
    for (auto& ch : data)
        ch = static_cast<char>(rng() & 0xff);
    return writeAll(path, data);
}

}  // namespace velmora::test
