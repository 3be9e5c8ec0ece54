#pragma once
// The frame sizes the encoders of this build accept. Both codecs need even sizes; H.263 beyond
// its five standard sizes goes through the H.263 version 2 encoder, which needs multiples of 4
// (the standard sizes are multiples of 4 as well). The program keeps sizes within the range
// its size controls offer.

namespace velmora {

inline constexpr int kMinFrameWidth = 128;
inline constexpr int kMaxFrameWidth = 800;
inline constexpr int kMinFrameHeight = 96;
inline constexpr int kMaxFrameHeight = 600;

struct FrameSize {
    int width = 0;
    int height = 0;
};

inline bool operator==(const FrameSize& a, const FrameSize& b) { return a.width == b.width && a.height == b.height; }

// 4 for H.263, 2 for MPEG-4.
constexpr int FrameSizeStep(bool mpeg4) { return mpeg4 ? 2 : 4; }

// The nearest size the codec accepts: each side rounded to the codec's step (halves upward),
// then held within the program's range (zero and negative give the smallest side).
FrameSize LegalFrameSize(int width, int height, bool mpeg4);

bool IsLegalFrameSize(int width, int height, bool mpeg4);

// H.263's five picture formats, which the H.263 encoder writes; any other size goes through
// H.263 version 2 (a custom picture format).
bool IsStandardH263Size(int width, int height);

}  // namespace velmora
