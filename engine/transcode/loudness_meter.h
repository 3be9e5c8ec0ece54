#pragma once
// Loudness and true peak after ITU-R BS.1770 and EBU R128, measured by libebur128: the meter the
// engine sets its phone loudness by, and the one its tests check the files with.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <ebur128.h>

namespace velmora {

class LoudnessMeter {
public:
    // truePeak: also the true peak (the meter oversamples below 96 kHz), at some extra cost.
    LoudnessMeter(int channels, int sampleRate, bool truePeak);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    bool Valid() const { return m_state != nullptr; }
    // Interleaved frames of `channels` samples.
    void Add(const int16_t* samples, size_t frames);
    void Add(const float* samples, size_t frames);

    // Integrated loudness in LUFS; below -200 for silence (nothing passes the meter's gate).
    double Integrated() const;
    // The highest true peak of all channels in dBTP; below -200 for silence.
    double TruePeakDb() const;
    // For the readings the class does not wrap (the momentary loudness).
    ebur128_state* State() const { return m_state.get(); }

private:
    struct Free {
        void operator()(ebur128_state* state) const;
    };
    std::unique_ptr<ebur128_state, Free> m_state;
    int m_channels = 0;
};

// Below this a source is silent or nearly so: no gain is given to it.
constexpr double kSilentLufs = -70.0;

}  // namespace velmora
