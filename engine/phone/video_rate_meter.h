#pragma once
// The rates a written video track really has: over the whole track and over its busiest
// one-second window, as a phone file's label states them.
#include <cstdint>
#include <vector>

namespace velmora {

class VideoRateMeter {
public:
    // One coded picture: its start in seconds, its length in seconds and its bytes.
    void Add(double start, double duration, int64_t bytes);

    bool Empty() const { return m_pictures.empty(); }
    // Bits per second from the first picture's start to the last one's end.
    int64_t AverageBitRate() const;
    // The most bits any one-second window starting at a picture holds.
    int64_t PeakBitRate() const;
    // True when a decoder buffer of `bufferBits`, filled at `bitRate`, takes every picture in
    // time: the buffer rule of the H.263 and MPEG-4 levels, seen from the encoder's side.
    bool FitsBuffer(int64_t bitRate, int64_t bufferBits) const;

private:
    struct Picture {
        double start;
        double end;
        int64_t bytes;
    };
    std::vector<Picture> m_pictures;
};

}  // namespace velmora
