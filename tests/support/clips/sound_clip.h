#pragma once
// Sound-only clips with sound the tests compose themselves (speech-like noise, loud effects,
// clipping), written as 16-bit WAV with the libraries' muxer.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// Writes interleaved samples (-1 ... 1; beyond is clipped) of `channels` channels at `rate` as a
// WAV file. 0 on success, else a negative error.
int writeSoundClip(const std::string& path, int rate, int channels, const std::vector<float>& samples);

// Speech-like sound: a voice's harmonics under its formants, in syllables of about 200 ms with
// pauses between words, the same for one seed. Mono, peak 1.
std::vector<float> speechLikeSound(int rate, double seconds, uint32_t seed = 1);

}  // namespace velmora::test
