/*
 * Keeps a picture's buffer only while its size and format match and nothing else references it;
 * otherwise allocates a new one.
 */
#include "engine/transcode/writable_picture.h"

namespace velmora {

bool EnsureWritablePicture(FramePtr& frame, int width, int height, int format)
{
    if (frame && frame->width == width && frame->height == height && frame->format == format &&
        av_frame_is_writable(frame.get()))
        return true;
    if (!frame)
        frame.reset(av_frame_alloc());
    if (!frame)
        return false;
    // Gives up only this reference; other holders keep the old pixels.
    av_frame_unref(frame.get());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    return av_frame_get_buffer(frame.get(), 0) >= 0;
}

}  // namespace velmora
