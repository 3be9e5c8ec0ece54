#pragma once
// The audio path: decoded samples (signed 16-bit, interleaved) are kept in step with the input
// timestamps, resampled to the encoder's rate, channels and sample format, queued, and handed to
// the encoder in frames of exactly its frame size.
#include "engine/options/engine_options.h"
#include "engine/transcode/transcode_state.h"

namespace velmora {

// Prepares an encoded audio output fed by `ist`: FIFO, resampling decision and resampler.
// Returns false when the resampler cannot be made.
bool PrepareAudioOutput(const EngineOptions& o, OutputStreamState& ost, InputStreamState& ist);

// Converts a decoded frame into ist.samples (signed 16-bit interleaved). Returns the byte count,
// or -1 when the conversion cannot be made.
int DecodedToS16(InputStreamState& ist, const AVFrame* frame);

// Reacts to a decoder whose rate or channel count changed. Returns false when a new resampler
// cannot be made (the run ends).
bool CheckAudioChange(TranscodeRun& run, InputStreamState& ist, int inputIndex, int sampleRate, int channels);

// v × volume ÷ 100, limited to the 16-bit range.
void ApplyVolume(int16_t* samples, size_t count, int volume);

// Resamples, frames, encodes and writes one block of the input's samples.
void EmitAudio(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const uint8_t* data, int size);

// Hands the whole frames of `ost`'s queue to its encoder, as far as the recording time and the
// pictures (early_end.h) let the sound go.
void EncodeQueuedSound(TranscodeRun& run, OutputStreamState& ost);

// At the end of the sound: the frames the loudness shaper still holds, queued and encoded.
void FinishShapedAudio(TranscodeRun& run, OutputStreamState& ost);

// Whether the sound path can put the loudness shaper before `enc`: its 16-bit sound as it is, or
// float sound crossing to 16 bits and back.
bool ShaperTakesSoundOf(const AVCodecContext* enc);

}  // namespace velmora
