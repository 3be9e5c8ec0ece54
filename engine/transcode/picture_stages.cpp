/*
 * Turns decoded pictures into the frames an encoder takes, then sends them to it.
 * PrepareVideoOutput copies the crop and pad sizes into the output's state, so it has to run
 * before pictures are prepared. A picture is then made croppable, cropped or scaled into the
 * frame, and given its type, quality and field order. The result covers a run of consecutive
 * output slots, which may each get their own copy with subtitles drawn in before
 * EncodePreparedCopies passes them on in slot order. Converters, scratch pictures and the chosen
 * way live in a PictureWorkspace, and are prepared anew when the source's size or format changes.
 */
#include "engine/transcode/picture_stages.h"

#include "engine/transcode/writable_picture.h"
#include "engine/transcode/encoder_output.h"
#include "engine/conversion.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {

// Shared by plain format conversion and by resizing, so both scale with the same filter.
constexpr int kScaleFlags = SWS_BICUBIC;

// Formats whose planes can be cropped by moving the plane pointers.
bool croppable(int format)
{
    // In paletted formats the second plane is the colour table, in bitstream formats a pixel need
    // not start on a byte, and hardware frames hold handles instead of pixels, so an added offset
    // would not lead to the region's corner. An unknown format has no descriptor and counts as not
    // croppable, which sends it through the conversion in preparedSource.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return d && !(d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
}

// Plane pointers of `f` moved to the top-left corner of the region that starts at (left, top).
void cropPointers(const AVFrame* f, int top, int left, uint8_t* data[4])
{
    // The descriptor is used unchecked, so the format must already have passed croppable().
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    int steps[4] = {0, 0, 0, 0};
    av_image_fill_max_pixsteps(steps, nullptr, d);
    for (int p = 0; p < 4; ++p) {
        data[p] = f->data[p];
        if (!data[p])
            continue;
        // RGB planes are full size, and so is an alpha plane; the subsampling shifts apply just to
        // planes that hold chroma and no luma. With 4:2:0, top 6 and left 10 move luma by 6 lines
        // and 10 bytes, and planar chroma by 3 lines and 5 bytes. In NV12 the shared chroma plane
        // has a step of 2, so its 5 positions become 10 bytes.
        const bool chroma = !(d->flags & AV_PIX_FMT_FLAG_RGB) && p != d->comp[0].plane &&
            (p == d->comp[1].plane || p == d->comp[2].plane);
        const int y = chroma ? top >> d->log2_chroma_h : top;
        const int x = chroma ? left >> d->log2_chroma_w : left;
        data[p] += static_cast<ptrdiff_t>(y) * f->linesize[p] + static_cast<ptrdiff_t>(x) * steps[p];
    }
}

// Converts a whole picture (or the region given by `data`) into `dst`, which has the converter's
// output size and format.
bool convert(
    SwsPtr& sws, const uint8_t* const data[4], const int linesize[4], int width, int height, int format, AVFrame* dst)
{
    // sws_getCachedContext either hands back the context it was given or frees it and makes
    // another. The pointer must therefore be released first, or it would be freed twice. If no new
    // context can be made, `sws` ends up null and the next call starts afresh.
    sws.reset(sws_getCachedContext(sws.release(), width, height, static_cast<AVPixelFormat>(format), dst->width,
        dst->height, static_cast<AVPixelFormat>(dst->format), kScaleFlags, nullptr, nullptr, nullptr));
    if (!sws)
        return false;
    return sws_scale(sws.get(), data, linesize, 0, height, dst->data, dst->linesize) > 0;
}

void reportConversionFailure(const Conversion& c)
{
    c.log.Log(nullptr, kLogInfo, "pixel format conversion not handled\n");
}

// Line-blend deinterlacing of one plane: even lines stay, each odd line becomes a 5-tap blend
// (-1 4 2 4 -1)/8 of its neighbourhood.
void deinterlacePlane(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height)
{
    auto row = [&](int y) { return src + static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * srcStride; };
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        if ((y & 1) == 0) {
            std::memcpy(out, row(y), static_cast<size_t>(width));
            continue;
        }
        // The source must not be the destination. Line y - 2 is odd too, and in place it would
        // already have been blended when this line reads it.
        const uint8_t *m2 = row(y - 2), *m1 = row(y - 1), *c = row(y), *p1 = row(y + 1), *p2 = row(y + 2);
        for (int x = 0; x < width; ++x) {
            // The weights add up to 8, so flat areas keep their value. With 10, 20, 100, 20, 10
            // down a column the sum is 340, and (340 + 4) >> 3 gives 43. The outer weights are
            // negative, so sharp edges can leave the byte range: 255, 0, 0, 0, 255 gives -64,
            // clamped to 0.
            const int sum = -m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x];
            out[x] = static_cast<uint8_t>(std::clamp((sum + 4) >> 3, 0, 255));
        }
    }
}

}  // namespace

// Expects 8-bit planar 4:2:0: the second and third planes are treated as half size both ways. For
// a height of 480 with bands of 60 above and below, luma rows 0-59 and 420-479 are filled, and
// chroma rows 0-29 and 210-239. Rows in between change just at their left and right ends, so the
// picture can already be in place.
void PaintPadBands(
    AVFrame* picture, int height, int width, int padTop, int padBottom, int padLeft, int padRight, const int color[3])
{
    for (int i = 0; i < 3; ++i) {
        const int s = i ? 1 : 0;
        const uint8_t value = static_cast<uint8_t>(color[i] & 0xff);
        const int w = width >> s, h = height >> s;
        const int top = padTop >> s, bottom = padBottom >> s, left = padLeft >> s, right = padRight >> s;
        uint8_t* plane = picture->data[i];
        const int stride = picture->linesize[i];
        for (int y = 0; y < h; ++y) {
            uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
            if (y < top || y >= h - bottom) {
                std::memset(row, value, static_cast<size_t>(w));
                continue;
            }
            if (left > 0)
                std::memset(row, value, static_cast<size_t>(left));
            if (right > 0)
                std::memset(row + w - right, value, static_cast<size_t>(right));
        }
    }
}

namespace {

// Chooses the way (none, crop, pad or rescale) a workspace turns pictures of the given size and
// format into the encoder's, and allocates what it needs. Returns false when that fails.
bool ChooseVideoWay(const OutputStreamState& ost, PictureWorkspace& ws, int inWidth, int inHeight, int inFormat)
{
    const int outW = ost.enc->width, outH = ost.enc->height;
    // Recorded so that preparedSource can tell when a later picture no longer matches the way
    // chosen here.
    ws.prepared_width = inWidth;
    ws.prepared_height = inHeight;
    ws.prepared_format = inFormat;
    const int cropW = ost.video.crop_left + ost.video.crop_right, cropH = ost.video.crop_top + ost.video.crop_bottom;
    const int padW = ost.video.pad_left + ost.video.pad_right, padH = ost.video.pad_top + ost.video.pad_bottom;
    const bool noBands = !(cropW | cropH | padW | padH);
    // The first match wins, and Resample takes what is left. 720x576 with 8 lines cropped at top
    // and bottom into 720x560 is Crop; 640x360 with bands of 60 into 640x480 is Pad; 1280x720 with
    // those bands into 640x480 is Resample.
    if (outW == inWidth && outH == inHeight && noBands)
        ws.mode = VideoMode::None;
    else if (outW == inWidth - cropW && outH == inHeight - cropH)
        ws.mode = VideoMode::Crop;
    else if (outW == inWidth + padW && outH == inHeight + padH)
        ws.mode = VideoMode::Pad;
    else
        ws.mode = VideoMode::Resample;

    // These two ways compose the frame in scaled_picture, in 4:2:0 whatever the encoder wants,
    // because PaintPadBands works on that layout. scaledPicture converts afterwards if need be.
    if (ws.mode == VideoMode::Pad || ws.mode == VideoMode::Resample) {
        if (!EnsureWritablePicture(ws.scaled_picture, outW, outH, AV_PIX_FMT_YUV420P))
            return false;
    }
    return true;
}

}  // namespace

// The encoder's width and height must be set by now, since the way is chosen by comparing them
// with the input. This prepares the output's own workspace; another one handed to
// PreparePictureJob gets its way from preparedSource.
bool PrepareVideoOutput(Conversion& c, OutputStreamState& ost, int inWidth, int inHeight, int inFormat)
{
    const EngineOptions& o = c.options;
    ost.video.crop_top = o.crop_top;
    ost.video.crop_bottom = o.crop_bottom;
    ost.video.crop_left = o.crop_left;
    ost.video.crop_right = o.crop_right;
    ost.video.pad_top = o.pad_top;
    ost.video.pad_bottom = o.pad_bottom;
    ost.video.pad_left = o.pad_left;
    ost.video.pad_right = o.pad_right;
    return ChooseVideoWay(ost, ost.video.picture, inWidth, inHeight, inFormat);
}

// Null means there is no new picture, whether deinterlacing is off, the format or size is not
// handled, or memory ran out. The input is left untouched in each case.
FramePtr DeinterlaceIfRequested(Conversion& c, const AVFrame* picture)
{
    if (!c.options.do_deinterlace)
        return nullptr;
    // The listed formats store one byte per sample in separate planes, which deinterlacePlane
    // relies on when it takes a width for a byte count.
    switch (picture->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_GRAY8: break;
    default: return nullptr;
    }
    // Both sides must be multiples of 4: 720x576 goes on, while 720x486 is turned down because 486
    // leaves 2.
    if ((picture->width & 3) || (picture->height & 3))
        return nullptr;
    FramePtr out(av_frame_alloc());
    if (!out)
        return nullptr;
    out->format = picture->format;
    out->width = picture->width;
    out->height = picture->height;
    if (av_frame_get_buffer(out.get(), 0) < 0 || av_frame_copy_props(out.get(), picture) < 0)
        return nullptr;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    // Grey pictures have one plane, so the loop stops at the first null pointer. Chroma sizes
    // follow the format: a 4:1:1 picture 720 wide has chroma lines of 180 bytes.
    for (int p = 0; p < 3 && picture->data[p]; ++p) {
        const int w = p ? AV_CEIL_RSHIFT(picture->width, d->log2_chroma_w) : picture->width;
        const int h = p ? AV_CEIL_RSHIFT(picture->height, d->log2_chroma_h) : picture->height;
        deinterlacePlane(out->data[p], out->linesize[p], picture->data[p], picture->linesize[p], w, h);
    }
    // Has to follow av_frame_copy_props, which brings over the source's interlaced flag.
    out->interlaced_frame = 0;
    return out;
}

namespace {

// The source picture as the output's steps take it: pictures in formats that cannot be cropped in
// place are first made 4:2:0, and a change of size or format prepares the steps anew. Null on
// failure.
const AVFrame* preparedSource(Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const AVFrame* picture)
{
    // From here on `picture` may be ws.converted itself, so later steps must not write to that
    // buffer while they still read from it.
    if (!croppable(picture->format)) {
        if (!EnsureWritablePicture(ws.converted, picture->width, picture->height, AV_PIX_FMT_YUV420P) ||
            !convert(ws.converter, picture->data, picture->linesize, picture->width, picture->height, picture->format,
                ws.converted.get())) {
            reportConversionFailure(c);
            return nullptr;
        }
        picture = ws.converted.get();
    }
    // The comparison uses the picture after any conversion to 4:2:0, because that is what the crop
    // and scale steps read.
    if (picture->width != ws.prepared_width || picture->height != ws.prepared_height ||
        picture->format != ws.prepared_format) {
        if (!ChooseVideoWay(ost, ws, picture->width, picture->height, picture->format))
            return nullptr;
    }
    return picture;
}

// Crop (or nothing): the encoder reads the decoded picture itself through `out` when the
// formats agree, else a converted copy. Null on failure.
const AVFrame* croppedPicture(
    const Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const AVFrame* picture, AVFrame* out)
{
    const AVCodecContext* enc = ost.enc;
    const int outW = enc->width, outH = enc->height;
    const int top = ws.mode == VideoMode::Crop ? ost.video.crop_top : 0;
    const int left = ws.mode == VideoMode::Crop ? ost.video.crop_left : 0;
    uint8_t* data[4];
    cropPointers(picture, top, left, data);
    // av_frame_ref shares the decoded buffers and fills in the pointers and size, so the cropped
    // values have to be set after it. The buffer references stay as they were, which keeps the
    // memory alive although the pointers now lead inside it.
    if (picture->format == enc->pix_fmt) {
        // The encoder reads the decoded picture itself: no pixel is copied.
        if (av_frame_ref(out, picture) < 0)
            return nullptr;
        for (int p = 0; p < 4; ++p)
            out->data[p] = data[p];
        out->width = outW;
        out->height = outH;
        return out;
    }
    // The source may already sit in ws.converted, and then the copy goes to the other scratch
    // picture instead of overwriting what is being read.
    FramePtr& dst = picture == ws.converted.get() ? ws.scaled_picture : ws.converted;
    // Cropping keeps the scale, so the region read has the output's size and just the pixel format
    // changes.
    if (!EnsureWritablePicture(dst, outW, outH, enc->pix_fmt) ||
        !convert(ws.image_resampler, data, picture->linesize, outW, outH, picture->format, dst.get())) {
        reportConversionFailure(c);
        return nullptr;
    }
    return dst.get();
}

// Pad and resample: the picture scaled into the frame between its bands, in the encoder's
// format. Null on failure.
const AVFrame* scaledPicture(
    const Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const AVFrame* picture)
{
    const EngineOptions& o = c.options;
    const AVCodecContext* enc = ost.enc;
    const int outW = enc->width, outH = enc->height;
    if (!EnsureWritablePicture(ws.scaled_picture, outW, outH, AV_PIX_FMT_YUV420P))
        return nullptr;
    AVFrame* sp = ws.scaled_picture.get();
    const bool crop = ws.mode == VideoMode::Resample;
    // Resample leaves the cropped edges out before scaling. Pad takes the whole picture.
    const int srcW = crop ? picture->width - ost.video.crop_left - ost.video.crop_right : picture->width;
    const int srcH = crop ? picture->height - ost.video.crop_top - ost.video.crop_bottom : picture->height;
    // The area between the bands: a 640x480 frame with 60 lines above and below leaves 640x360 for
    // the picture.
    const int dstW = outW - ost.video.pad_left - ost.video.pad_right;
    const int dstH = outH - ost.video.pad_top - ost.video.pad_bottom;
    // Crops or bands that use up a whole side leave nothing to scale, and the picture fails here
    // before any pointer is moved.
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return nullptr;
    uint8_t* src[4];
    cropPointers(picture, crop ? ost.video.crop_top : 0, crop ? ost.video.crop_left : 0, src);
    // Start of the inner area in each 4:2:0 plane, with chroma offsets halved: a top band of 60
    // starts luma at row 60 and chroma at row 30.
    uint8_t* dst[4] = {sp->data[0] + static_cast<ptrdiff_t>(ost.video.pad_top) * sp->linesize[0] + ost.video.pad_left,
        sp->data[1] + static_cast<ptrdiff_t>(ost.video.pad_top >> 1) * sp->linesize[1] + (ost.video.pad_left >> 1),
        sp->data[2] + static_cast<ptrdiff_t>(ost.video.pad_top >> 1) * sp->linesize[2] + (ost.video.pad_left >> 1),
        nullptr};
    // Nothing to scale or convert, as with a 4:2:0 source in Pad mode, so the lines are just
    // copied.
    if (picture->format == AV_PIX_FMT_YUV420P && srcW == dstW && srcH == dstH) {
        av_image_copy(
            dst, sp->linesize, const_cast<const uint8_t**>(src), picture->linesize, AV_PIX_FMT_YUV420P, dstW, dstH);
    } else {
        ws.image_resampler.reset(
            sws_getCachedContext(ws.image_resampler.release(), srcW, srcH, static_cast<AVPixelFormat>(picture->format),
                dstW, dstH, AV_PIX_FMT_YUV420P, kScaleFlags, nullptr, nullptr, nullptr));
        if (!ws.image_resampler) {
            reportConversionFailure(c);
            return nullptr;
        }
        sws_scale(ws.image_resampler.get(), src, picture->linesize, 0, srcH, dst, sp->linesize);
    }
    // The copy or scaling above fills the inner area alone; without this the bands would show
    // whatever the buffer held.
    if (ost.video.pad_top || ost.video.pad_bottom || ost.video.pad_left || ost.video.pad_right)
        PaintPadBands(sp, outH, outW, ost.video.pad_top, ost.video.pad_bottom, ost.video.pad_left, ost.video.pad_right,
            o.pad_color);
    if (enc->pix_fmt == AV_PIX_FMT_YUV420P)
        return sp;
    // ws.converted may have been the source, but its pixels are already in `sp`, so it can now
    // take the final result.
    if (!EnsureWritablePicture(ws.converted, outW, outH, enc->pix_fmt) ||
        !convert(ws.converter, sp->data, sp->linesize, outW, outH, AV_PIX_FMT_YUV420P, ws.converted.get())) {
        reportConversionFailure(c);
        return nullptr;
    }
    return ws.converted.get();
}

// The picture the encoder gets: the source cropped or scaled into the frame, in the encoder's
// format, with what the options say of its type, quality and fields. Null on failure.
FramePtr encoderPicture(
    Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const AVFrame* source, float sourceQuality)
{
    const EngineOptions& o = c.options;
    const AVFrame* picture = preparedSource(c, ost, ws, source);
    if (!picture)
        return nullptr;
    FramePtr out(av_frame_alloc());
    if (!out)
        return nullptr;
    const AVFrame* final = ws.mode == VideoMode::None || ws.mode == VideoMode::Crop
        ? croppedPicture(c, ost, ws, picture, out.get())
        : scaledPicture(c, ost, ws, picture);
    // A result in a workspace picture is referenced, not copied, so `out` shares that buffer.
    // croppedPicture may have filled `out` already, and it then needs no second reference.
    if (!final || (final != out.get() && av_frame_ref(out.get(), final) < 0))
        return nullptr;
    // These fields are set after the reference is taken, since av_frame_ref copies the properties
    // of the picture it refers to. AV_PICTURE_TYPE_NONE leaves the choice of picture type to the
    // encoder.
    out->pict_type = o.me_threshold ? picture->pict_type : AV_PICTURE_TYPE_NONE;
    out->quality = static_cast<int>(o.same_quality ? sourceQuality : ost.setup->quality);
    out->interlaced_frame = picture->interlaced_frame;
    // A setting of -1 keeps the picture's own field order; any other value replaces it.
    if (o.do_interlace_me || o.do_interlace_dct)
        out->top_field_first = o.top_field_first != -1 ? o.top_field_first : picture->top_field_first;
    out->sample_aspect_ratio = ost.enc->sample_aspect_ratio;
    return out;
}

}  // namespace

// The picture for output slot `slot`: `prepared` itself, or with "-burnsubs" a copy with the
// subtitles on screen at that slot's time drawn in (kept in `drawn`). A slot has its own time, so
// copies of one source picture can differ: a cue starts or ends between them.
AVFrame* PictureForSlot(OutputStreamState& ost, AVFrame* prepared, int64_t slot, int64_t clockShift, FramePtr& drawn)
{
    prepared->pts = slot;
    if (!ost.video.subtitles)
        return prepared;
    // The slot counts in the encoder's time base and is turned into microseconds, shifted, then
    // cut to milliseconds for Draw. Slot 50 at 1/25 s is 2,000,000; with a shift of 500,000 the
    // subtitles are those at 2500 ms.
    const int64_t outputTime = av_rescale_q(slot, ost.enc->time_base, AV_TIME_BASE_Q);
    drawn = ost.video.subtitles->Draw(prepared, (outputTime + clockShift) / 1000);
    // With nothing drawn the slot uses the plain picture, and `drawn` stays null.
    if (!drawn)
        return prepared;
    drawn->pts = slot;
    return drawn.get();
}

FramePtr EncoderPicture(
    Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const AVFrame* picture, float sourceQuality)
{
    return encoderPicture(c, ost, ws, picture, sourceQuality);
}

// Scratch state is written to `ws` and not to `ost`, so jobs with separate workspaces do not share
// converters or buffers. A job without a source gives null, for which EncodePreparedCopies encodes
// nothing.
FramePtr PreparePictureJob(Conversion& c, const OutputStreamState& ost, PictureWorkspace& ws, const PictureJob& job)
{
    return job.source ? encoderPicture(c, ost, ws, job.source.get(), job.quality) : nullptr;
}

// Entry k belongs to slot first_slot + k and is null where no subtitle was drawn. The list is
// empty when the output has no subtitles. PictureForSlot also changes the time of `prepared` on
// each turn, so that time is not final until encoding.
std::vector<FramePtr> DrawSubtitleCopies(OutputStreamState& ost, const PictureJob& job, AVFrame* prepared)
{
    std::vector<FramePtr> drawn;
    if (!ost.video.subtitles || !prepared)
        return drawn;
    drawn.resize(static_cast<size_t>(std::max<int64_t>(job.copies, 0)));
    for (int64_t k = 0; k < job.copies; ++k)
        PictureForSlot(ost, prepared, job.first_slot + k, job.subtitle_clock_shift, drawn[static_cast<size_t>(k)]);
    return drawn;
}

std::vector<PacketPtr> EncodePreparedCopies(OutputStreamState& ost, const PictureJob& job, bool endOfInput,
    AVFrame* prepared, const std::vector<FramePtr>& drawn)
{
    std::vector<PacketPtr> packets;
    // A null frame tells the encoder that no more input comes, so it gives out the packets it
    // still holds. `prepared` and `drawn` are ignored in this case.
    if (endOfInput) {
        EncodeFrame(ost, nullptr, packets);
        return packets;
    }
    if (!prepared)
        return packets;
    for (int64_t k = 0; k < job.copies; ++k) {
        const size_t copy = static_cast<size_t>(k);
        // Covers both an empty list and a null entry, so outputs without subtitles take the same
        // path.
        AVFrame* picture = copy < drawn.size() && drawn[copy] ? drawn[copy].get() : prepared;
        // Copies without subtitles are the same frame sent repeatedly, so its time must be set
        // again just before each call: first_slot 100 with 3 copies goes out as 100, 101 and 102.
        picture->pts = job.first_slot + k;
        EncodeFrame(ost, picture, packets);
    }
    return packets;
}

}  // namespace velmora
