#pragma once
// The stages of one conversion, in the order ConvertFiles runs them.
#include "engine/transcode/transcode_state.h"

namespace velmora {

// Stream tables, the mapping of input streams to outputs, decoders and encoders opened.
// False (after the message) when the run cannot start.
bool SetUpStreams(TranscodeRun& run);
// Timestamps' starting points, metadata, the output files opened and their headers written.
bool StartOutputs(TranscodeRun& run);

// Reads, decodes and converts packet after packet until the inputs end, a limit is reached, the
// stop request is raised or writing fails; the host's pump and the progress report run after
// every packet.
void RunPacketLoop(TranscodeRun& run);
// Empties every decoder after the loop: the pictures and sound they held back are converted.
void DrainDecoders(TranscodeRun& run);

// Encoders are closed when the run ends; the first-pass statistics they read go with the run.
void CloseEncoders(TranscodeRun& run);
// Ends every output with its trailer, when every output was written whole so far. False when the
// run failed.
bool WriteTrailers(TranscodeRun& run);
// Closes every output's file; when the run was whole so far and every file closed cleanly, the
// outputs take their final names. False when the run failed.
bool CloseOutputs(TranscodeRun& run, bool whole);

}  // namespace velmora
