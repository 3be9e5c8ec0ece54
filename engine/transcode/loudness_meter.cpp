/*
 * Feeds interleaved sound to a libebur128 state and reads loudness and peak back from it. The
 * state exists only when channel count and rate are positive and the library could create it;
 * without it Add does nothing and both readings give kSilence.
 */
#include "engine/transcode/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kSilence = -1000.0;

}  // namespace

void LoudnessMeter::Free::operator()(ebur128_state* state) const { ebur128_destroy(&state); }

LoudnessMeter::LoudnessMeter(int channels, int sampleRate, bool truePeak) : m_channels(channels)
{
    if (channels <= 0 || sampleRate <= 0)
        return;
    const int mode = EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    m_state.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate), mode));
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(const int16_t* samples, size_t frames)
{
    if (m_state && frames > 0)
        ebur128_add_frames_short(m_state.get(), samples, frames);
}

void LoudnessMeter::Add(const float* samples, size_t frames)
{
    if (m_state && frames > 0)
        ebur128_add_frames_float(m_state.get(), samples, frames);
}

double LoudnessMeter::Integrated() const
{
    double lufs = kSilence;
    // The library gives negative infinity when no block passes its gate; that becomes kSilence, a
    // finite number callers can compare and print.
    if (!m_state || ebur128_loudness_global(m_state.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return kSilence;
    return lufs;
}

double LoudnessMeter::TruePeakDb() const
{
    double highest = 0;
    for (int c = 0; m_state && c < m_channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(m_state.get(), static_cast<unsigned>(c), &peak) == EBUR128_SUCCESS)
            highest = std::max(highest, peak);
    }
    // The library's peak is a linear amplitude: 0.5 reads as about -6.02 dB, while 0 has no
    // logarithm.
    return highest > 0 ? 20 * std::log10(highest) : kSilence;
}

}  // namespace velmora
