#pragma once
// Phone loudness for the sound as the encoder gets it (its rate and channels): a fixed gain that
// brings the whole to the target, a gentle compressor that lifts quiet speech against loud
// effects, and a look-ahead limiter that holds the true peak (between the samples too) under a
// ceiling. The output lags the input by Delay() frames inside the shaper; Finish() gives the
// last of them, so the output has exactly as many frames as the input and starts with its first.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace velmora {

// The compressor's static curve: where a steady sound at `level` (dB, about LUFS for a steady
// sound) comes out. Its threshold sits a little above the target: speech near the target is left
// alone, what stands well above it is brought closer, at 3:1 with a soft knee.
struct LoudnessShaperCurve {
    explicit LoudnessShaperCurve(double targetLufs) : threshold(targetLufs + 4) {}
    double Reduction(double level) const;  // dB taken off, >= 0
    double Apply(double level) const { return level - Reduction(level); }
    double threshold;
    double ratio = 3;
    double knee = 6;
};

class LoudnessShaper {
public:
    // gainDb: the fixed gain; targetLufs: where the compressor's threshold sits; ceilingDb: the
    // limiter's true-peak ceiling in dBTP.
    LoudnessShaper(int sampleRate, int channels, double gainDb, double targetLufs, double ceilingDb);

    // Interleaved frames in; the frames ready appended to `out` (interleaved).
    void Process(const int16_t* in, int frames, std::vector<int16_t>& out);
    // The frames still held, as if silence followed.
    void Finish(std::vector<int16_t>& out);

    int Delay() const { return m_lookahead + kHalfTaps - 1; }
    // Frames taken in and not yet given out.
    int Held() const { return static_cast<int>(m_count < Delay() ? m_count : Delay()); }

private:
    static constexpr int kHalfTaps = 8;  // of the interpolation that finds peaks between samples
    static constexpr int kPhases = 4;    // peaks looked for at a quarter, half and three quarters

    void push(const float* frame);
    float compress(float* frame);
    float interSamplePeak(int64_t m) const;
    size_t at(int64_t n) const { return static_cast<size_t>(n & m_mask); }
    float limiterRamp(int64_t j);

    int m_channels;
    float m_gain;
    // Compressor: power envelope, threshold and ratio.
    float m_envelope = 0;
    float m_smoothing;
    float m_reductionDb = 0;
    float m_attack, m_release;
    LoudnessShaperCurve m_curve;
    float m_kneeStartPower;  // the envelope under which nothing is taken off
    // Limiter.
    float m_ceiling;
    int m_lookahead;
    float m_limiterRelease;
    float m_limiterGain = 1;
    float m_taps[kPhases - 1][2 * kHalfTaps];
    float m_tapBound = 1;  // no place between samples is higher than this times their highest
    int64_t m_mask;        // the rings hold a power of two of frames
    // Each channel's compressed samples, twice over, so that any stretch of them is contiguous.
    std::vector<std::vector<float>> m_x;
    std::vector<float> m_frameHigh;   // the highest of the channels, by frame
    std::vector<float> m_required;    // gain each place needs to stay under the ceiling
    std::vector<float> m_ahead;       // the least required gain of the look-ahead window from there
    std::vector<float> m_firstLeast;  // the least required gain from the first frame to each of the first
    std::deque<int64_t> m_highest;    // frames whose height may still be the window's highest
    std::deque<int64_t> m_least;      // frames whose required gain may still be the window's least
    double m_rampSum = 0;             // the look-ahead gains of the window that ends at the output frame
    int64_t m_count = 0;              // frames taken in
    std::vector<float> m_frame;       // the frame being shaped
};

}  // namespace velmora
