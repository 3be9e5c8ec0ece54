#pragma once
// "-loudness" at the start of a run: each encoded sound stream is measured (or its measurement
// from the statistics pass of two-pass mode is taken up) and given its shaper.
namespace velmora {

struct TranscodeRun;

void SetUpLoudness(TranscodeRun& run);

}  // namespace velmora
