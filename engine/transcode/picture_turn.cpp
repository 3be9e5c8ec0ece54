/*
 * Rotates a decoded picture by copying each plane byte by byte into a frame held by the caller's
 * turner. A format outside the short list is first converted to 4:2:0 at the same size, and that
 * copy is then turned. Timestamps and other properties come from the decoded picture in either
 * case.
 */
#include "engine/transcode/picture_turn.h"

#include "engine/transcode/writable_picture.h"
#include "base/display_rotation.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstdint>

namespace velmora {
namespace {

// Formats whose planes all have the same subsampling across and down, so that each plane turns
// on its own and the result is the same format.
bool turnsPlaneByPlane(int format)
{
    // In 4:2:2, an 8×8 picture has 4×8 chroma planes; a quarter turn would make them 8×4, which
    // the format cannot hold.
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_GRAY8: return true;
    default: return false;
    }
}

// Turns one 8-bit plane of srcW × srcH bytes clockwise by `degrees` into `dst`.
void turnPlane(const uint8_t* src, int srcStride, int srcW, int srcH, uint8_t* dst, int dstStride, int degrees)
{
    const int dstW = degrees == 180 ? srcW : srcH;
    const int dstH = degrees == 180 ? srcH : srcW;
    for (int y = 0; y < dstH; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < dstW; ++x) {
            int sx = 0, sy = 0;
            // Each output pixel looks up its source. For a 4×2 plane at 90, output (0,0) reads
            // column 0, row 1: the bottom left corner moves to the top left.
            switch (degrees) {
            case 90:
                sx = y;
                sy = srcH - 1 - x;
                break;
            case 180:
                sx = srcW - 1 - x;
                sy = srcH - 1 - y;
                break;
            default:
                sx = srcW - 1 - y;
                sy = x;
                break;  // 270
            }
            out[x] = src[static_cast<ptrdiff_t>(sy) * srcStride + sx];
        }
    }
}

}  // namespace

const AVFrame* TurnPicture(const AVFrame* picture, int degrees, PictureTurner& turner)
{
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return picture;
    const AVFrame* source = picture;
    if (!turnsPlaneByPlane(picture->format)) {
        if (!EnsureWritablePicture(turner.planar, picture->width, picture->height, AV_PIX_FMT_YUV420P))
            return nullptr;
        // The call reuses or frees the context it is given, so the turner must give up ownership
        // first and take back whatever is returned.
        turner.converter.reset(sws_getCachedContext(turner.converter.release(), picture->width, picture->height,
            static_cast<AVPixelFormat>(picture->format), picture->width, picture->height, AV_PIX_FMT_YUV420P,
            SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!turner.converter ||
            sws_scale(turner.converter.get(), picture->data, picture->linesize, 0, picture->height, turner.planar->data,
                turner.planar->linesize) <= 0)
            return nullptr;
        source = turner.planar.get();
    }
    int width = 0, height = 0;
    TurnedSize(degrees, source->width, source->height, width, height);
    if (!EnsureWritablePicture(turner.upright, width, height, source->format))
        return nullptr;
    AVFrame* out = turner.upright.get();
    // Copied from the decoded picture, since scaling fills only the planar frame's pixels.
    if (av_frame_copy_props(out, picture) < 0)
        return nullptr;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    for (int p = 0; p < 3 && source->data[p]; ++p) {
        // Chroma sizes round up: a 5 pixel wide 4:2:0 picture has 3 chroma columns, and rounding
        // down would lose the last.
        const int w = p ? AV_CEIL_RSHIFT(source->width, d->log2_chroma_w) : source->width;
        const int h = p ? AV_CEIL_RSHIFT(source->height, d->log2_chroma_h) : source->height;
        turnPlane(source->data[p], source->linesize[p], w, h, out->data[p], out->linesize[p], degrees);
    }
    // A quarter turn swaps pixel width and height, so 4:3 becomes 3:4; an unset ratio (0) stays as
    // it is.
    if (degrees != 180 && out->sample_aspect_ratio.num > 0)
        out->sample_aspect_ratio = AVRational{out->sample_aspect_ratio.den, out->sample_aspect_ratio.num};
    // The turner still owns this frame, and the next call with the same turner may overwrite it.
    return out;
}

}  // namespace velmora
