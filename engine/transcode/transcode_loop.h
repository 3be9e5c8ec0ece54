#pragma once
// The conversion itself, over every opened input and created output file.
#include "engine/transcode/transcode_state.h"

namespace velmora {

// Runs one conversion. Returns 0 when it went to its end (or was stopped), -1 on failure.
int ConvertFiles(Conversion& c);

// Decodes one packet of input stream `inputIndex` (or drains its decoder when pkt is null) and
// hands the result to every output stream it feeds. Returns -1 when the decoder failed.
int DecodeAndDispatch(TranscodeRun& run, int inputIndex, const AVPacket* pkt);

}  // namespace velmora
