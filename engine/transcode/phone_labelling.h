#pragma once
// The last step of a run that wrote phone files: each held video track's label, rewritten in the
// closed file before it takes its final name.
namespace velmora {

struct TranscodeRun;

// False (after the message) when a file could not be rewritten.
bool LabelPhoneFiles(TranscodeRun& run);

}  // namespace velmora
