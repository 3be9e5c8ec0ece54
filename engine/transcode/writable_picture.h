#pragma once
// A picture buffer reused from frame to frame.
#include "base/av_handles.h"

namespace velmora {

// Makes `frame` a writable picture of this size and format without copying old content: the
// encoder may still hold the previous buffer. Keeps the buffer when it already fits.
bool EnsureWritablePicture(FramePtr& frame, int width, int height, int format);

}  // namespace velmora
