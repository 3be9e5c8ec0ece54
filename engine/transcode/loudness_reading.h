#pragma once
// The first reading of "-loudness": the used range of the source's sound, decoded and turned
// into the encoder's rate and channels as the conversion will turn it, measured, and the gain
// found that brings the shaped sound to the target. Only the sound is decoded.
#include <cstdint>
#include <string>

struct AVCodecParameters;

namespace velmora {

struct LoudnessReadRequest {
    std::string url;        // the input as the conversion opened it
    int stream_index = -1;  // its audio stream
    // The stream's parameters as the conversion found them (the file is then not analysed
    // again); null: found here.
    const AVCodecParameters* parameters = nullptr;
    int64_t start_us = 0;   // from the file's start
    int64_t length_us = 0;  // 0: to the end
    int rate = 8000;        // the encoder's rate and channels
    int channels = 1;
    double target_lufs = -16;
    double ceiling_dbtp = -1;  // what the phone may play at most
    // The phone's codec (an AVCodecID; 0: none) and its rate: the plan is checked on the sound
    // that codec's decoder gives back.
    int codec_id = 0;
    int64_t bit_rate = 0;
};

struct LoudnessPlan {
    bool measured = false;        // the sound could be read
    double source_lufs = 0;       // integrated loudness of the range, at the encoder's rate
    double source_peak_dbtp = 0;  // its true peak
    double gain_db = 0;           // the shaper's gain
    double limit_dbtp = -1;       // the shaper's limiter ceiling, under the asked one by what the
                                  // codec adds to the peaks
    bool left_as_is = false;      // silent or nearly: no gain, no shaping
    std::string why_not;          // when not measured
};

// Gains above this are never given: a source that would need more is left as it is.
constexpr double kLargestLoudnessGainDb = 30.0;

// The limiter's own ceiling starts a little under the one asked for: the phone codec's decoded
// waveform overshoots the one it was given. The sound's own trial through the codec then moves
// the ceiling and the gain until the decoded sound meets both.
constexpr double kCodecPeakMarginDb = 2.0;

LoudnessPlan MeasureLoudness(const LoudnessReadRequest& request);

}  // namespace velmora
