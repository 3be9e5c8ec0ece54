#pragma once
// Time helpers the transcode stages share.
extern "C" {
#include <libavformat/avformat.h>
}

namespace velmora {

// A timestamp in the stream's time base, in µs.
inline int64_t ToMicroseconds(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AV_TIME_BASE_Q); }

// The stream's picture rate: its real base rate, else its average, else 0/1.
inline AVRational StreamPictureRate(const AVStream* st)
{
    if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
        return st->r_frame_rate;
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        return st->avg_frame_rate;
    return AVRational{0, 1};
}

}  // namespace velmora
