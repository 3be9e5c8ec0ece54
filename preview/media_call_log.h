#pragma once
// Tracing of media-layer calls made by the preview and the movie editor, and the window style
// they give the video windows.
#include "platform/media/media_result.h"

namespace velmora {

// "HRESULT hr=%d, %s " at warning level, with a fixed text naming the call.
void LogMediaCall(HResult hr, const char* what);

// Style of a video window placed over its owner: child, clip siblings, clip children.
constexpr long kWindowStyleChild = 0x40000000L;
constexpr long kWindowStyleClipSiblings = 0x04000000L;
constexpr long kWindowStyleClipChildren = 0x02000000L;
constexpr long kVideoWindowStyle = kWindowStyleChild | kWindowStyleClipSiblings | kWindowStyleClipChildren;

}  // namespace velmora
