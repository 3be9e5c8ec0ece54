#include "engine/transcode/loudness_shaper.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

float fromDb(double db) { return static_cast<float>(std::pow(10.0, db / 20)); }

// A smoothing coefficient that moves 63 % of the way in `seconds`.
float coefficient(double seconds, int rate) { return static_cast<float>(std::exp(-1.0 / (seconds * rate))); }

}  // namespace

double LoudnessShaperCurve::Reduction(double level) const
{
    const double over = level - threshold;
    if (over >= knee / 2)
        return over * (1 - 1 / ratio);
    if (over > -knee / 2)
        return (1 - 1 / ratio) * (over + knee / 2) * (over + knee / 2) / (2 * knee);
    return 0;
}

LoudnessShaper::LoudnessShaper(int sampleRate, int channels, double gainDb, double targetLufs, double ceilingDb)
    : m_channels(std::max(1, channels)), m_gain(fromDb(gainDb)), m_curve(targetLufs),
      m_frame(static_cast<size_t>(m_channels))
{
    const int rate = std::max(1, sampleRate);
    // Speech sits near the target; what stands well above it (effects, music cues) is brought
    // closer gently, so the dialogue around it can be heard on a small speaker.
    m_smoothing = coefficient(0.050, rate);
    m_attack = coefficient(0.010, rate);
    m_release = coefficient(0.250, rate);
    m_kneeStartPower = static_cast<float>(std::pow(10.0, (m_curve.threshold - m_curve.knee / 2) / 10));

    m_ceiling = fromDb(ceilingDb);
    m_lookahead = std::max(8, rate / 200);  // 5 ms
    m_limiterRelease = 1 - coefficient(0.040, rate);
    // Windowed-sinc interpolation at the quarter places between two samples.
    for (int p = 1; p < kPhases; ++p) {
        const double place = static_cast<double>(p) / kPhases;
        double sum = 0;
        for (int t = 0; t < 2 * kHalfTaps; ++t) {
            const double x = (t - (kHalfTaps - 1)) - place;  // taps from m-7 to m+8
            const double sinc = std::fabs(x) < 1e-9 ? 1 : std::sin(M_PI * x) / (M_PI * x);
            const double window = 0.5 + 0.5 * std::cos(M_PI * x / kHalfTaps);
            m_taps[p - 1][t] = static_cast<float>(sinc * window);
            sum += sinc * window;
        }
        for (float& tap : m_taps[p - 1])
            tap = static_cast<float>(tap / sum);
    }
    for (const auto& taps : m_taps) {
        float sum = 0;
        for (float tap : taps)
            sum += std::fabs(tap);
        m_tapBound = std::max(m_tapBound, sum);
    }
    int64_t ring = 1;
    while (ring < 2 * m_lookahead + 4 * kHalfTaps)
        ring *= 2;
    m_mask = ring - 1;
    m_x.assign(static_cast<size_t>(m_channels), std::vector<float>(static_cast<size_t>(2 * ring), 0.0f));
    m_frameHigh.assign(static_cast<size_t>(ring), 0.0f);
    m_required.assign(static_cast<size_t>(ring), 1.0f);
    m_ahead.assign(static_cast<size_t>(ring), 1.0f);
}

float LoudnessShaper::compress(float* frame)
{
    float power = 0;
    for (int c = 0; c < m_channels; ++c)
        power += frame[c] * frame[c];
    power /= static_cast<float>(m_channels);
    // The level is the mean power over some 50 ms; the reduction it asks for comes in quickly
    // and goes slowly.
    m_envelope = m_smoothing * m_envelope + (1 - m_smoothing) * power;
    const float wanted =
        m_envelope <= m_kneeStartPower ? 0.0f : static_cast<float>(m_curve.Reduction(10 * std::log10(m_envelope)));
    const float k = wanted > m_reductionDb ? m_attack : m_release;
    m_reductionDb = k * m_reductionDb + (1 - k) * wanted;
    return m_reductionDb > 0.001f ? std::pow(10.0f, -m_reductionDb / 20) : 1.0f;
}

float LoudnessShaper::interSamplePeak(int64_t m) const
{
    // The window of the interpolation, m-7 ... m+8, lies whole in the doubled ring.
    const size_t first = at(m - (kHalfTaps - 1));
    float peak = 0;
    for (const std::vector<float>& channel : m_x) {
        const float* x = channel.data() + first;
        peak = std::max(peak, std::fabs(x[kHalfTaps - 1]));
        for (const auto& taps : m_taps) {
            float v = 0;
            for (int t = 0; t < 2 * kHalfTaps; ++t)
                v += taps[t] * x[t];
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

void LoudnessShaper::push(const float* frame)
{
    const int64_t n = m_count++;
    const size_t ring = m_mask + 1;
    float high = 0;
    for (int c = 0; c < m_channels; ++c) {
        std::vector<float>& channel = m_x[static_cast<size_t>(c)];
        channel[at(n)] = channel[at(n) + ring] = frame[c];
        high = std::max(high, std::fabs(frame[c]));
    }
    m_frameHigh[at(n)] = high;
    while (!m_highest.empty() && m_frameHigh[at(m_highest.back())] <= high)
        m_highest.pop_back();
    m_highest.push_back(n);

    // The peak around m needs the samples up to m + kHalfTaps; where none of them comes near
    // the ceiling, nothing between them can either.
    const int64_t m = n - kHalfTaps;
    if (m < 0)
        return;
    while (m_highest.front() < m - (kHalfTaps - 1))
        m_highest.pop_front();
    float required = 1;
    if (m_frameHigh[at(m_highest.front())] * m_tapBound > m_ceiling) {
        const float peak = interSamplePeak(m);
        required = peak > m_ceiling ? m_ceiling / peak : 1.0f;
    }
    m_required[at(m)] = required;
    while (!m_least.empty() && m_required[at(m_least.back())] >= required)
        m_least.pop_back();
    m_least.push_back(m);

    // The least gain needed from j over the look-ahead window.
    const int64_t j = m - (m_lookahead - 1);
    if (j < 0)
        return;
    while (m_least.front() < j)
        m_least.pop_front();
    m_ahead[at(j)] = m_required[at(m_least.front())];
    // Averaged over the window that ends at j: a ramp that reaches every peak's gain at the
    // peak itself, then a slower way back.
    const float ramp = limiterRamp(j);
    m_limiterGain = std::min(ramp, m_limiterGain + (1 - m_limiterGain) * m_limiterRelease);
}

float LoudnessShaper::limiterRamp(int64_t j)
{
    const int l = m_lookahead;
    if (j == 0) {
        // Before the first frame the window holds what the first frames need, so the start of
        // the sound is held as well as the rest.
        m_firstLeast.resize(static_cast<size_t>(l));
        float least = 1;
        for (int k = 0; k < l; ++k)
            m_firstLeast[static_cast<size_t>(k)] = least = std::min(least, m_required[at(k)]);
        m_rampSum = 0;
        for (int k = 0; k + 1 < l; ++k)
            m_rampSum += m_firstLeast[static_cast<size_t>(k)];
        m_rampSum += m_ahead[at(0)];
    } else {
        const double leaving = j < l ? m_firstLeast[static_cast<size_t>(j - 1)] : m_ahead[at(j - l)];
        m_rampSum += m_ahead[at(j)] - leaving;
    }
    return static_cast<float>(m_rampSum / l);
}

void LoudnessShaper::Process(const int16_t* in, int frames, std::vector<int16_t>& out)
{
    std::vector<float>& frame = m_frame;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < m_channels; ++c)
            frame[static_cast<size_t>(c)] = in[f * m_channels + c] * (m_gain / 32768.0f);
        const float compression = compress(frame.data());
        for (float& v : frame)
            v *= compression;
        push(frame.data());
        const int64_t k = m_count - 1 - Delay();
        if (k < 0)
            continue;
        for (int c = 0; c < m_channels; ++c) {
            const float v = m_x[static_cast<size_t>(c)][at(k)] * m_limiterGain * 32768.0f;
            out.push_back(static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
        }
    }
}

void LoudnessShaper::Finish(std::vector<int16_t>& out)
{
    // As many frames come out as the silence pushes in: the last ones taken in, no more.
    const std::vector<int16_t> silence(static_cast<size_t>(Delay() * m_channels), 0);
    Process(silence.data(), Delay(), out);
}

}  // namespace velmora
