#include "engine/phone/video_rate_meter.h"

#include <algorithm>
#include <cmath>

namespace velmora {

void VideoRateMeter::Add(double start, double duration, int64_t bytes)
{
    m_pictures.push_back(Picture{start, start + std::max(duration, 0.0), bytes});
}

int64_t VideoRateMeter::AverageBitRate() const
{
    if (m_pictures.empty())
        return 0;
    int64_t bytes = 0;
    double first = m_pictures.front().start;
    double last = m_pictures.front().end;
    for (const Picture& p : m_pictures) {
        bytes += p.bytes;
        first = std::min(first, p.start);
        last = std::max(last, p.end);
    }
    const double seconds = last - first;
    return seconds > 0 ? std::llround(bytes * 8.0 / seconds) : bytes * 8;
}

int64_t VideoRateMeter::PeakBitRate() const
{
    // Pictures arrive in decoding order, which is time order for the phone codecs (no B
    // pictures); a window holds the pictures that start within one second of its first.
    int64_t peak = 0;
    int64_t inWindow = 0;
    size_t last = 0;
    for (size_t first = 0; first < m_pictures.size(); ++first) {
        while (last < m_pictures.size() && m_pictures[last].start < m_pictures[first].start + 1.0 - 1e-9)
            inWindow += m_pictures[last++].bytes;
        peak = std::max(peak, inWindow);
        inWindow -= m_pictures[first].bytes;
    }
    return peak * 8;
}

}  // namespace velmora

namespace velmora {

bool VideoRateMeter::FitsBuffer(int64_t bitRate, int64_t bufferBits) const
{
    double fullness = 0;
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        if (i > 0)
            fullness = std::max(0.0, fullness - bitRate * (m_pictures[i].start - m_pictures[i - 1].start));
        fullness += m_pictures[i].bytes * 8.0;
        if (fullness > static_cast<double>(bufferBits))
            return false;
    }
    return true;
}

}  // namespace velmora
