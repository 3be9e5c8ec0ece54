#pragma once
// The steps of a run that parsing triggers and EngineMain drives: opening inputs and outputs,
// the target presets, the transcode itself and the clean-up. The option parser calls these; the
// files they open live until CloseEngineFiles.
namespace velmora {

struct Conversion;

void OpenInputFile(Conversion& c, const char* filename);    // "-i": opens at once with the input options so far
void OpenOutputFile(Conversion& c, const char* filename);   // every non-option argument
void ApplyTargetPreset(Conversion& c, const char* target);  // "-target"
int InputFileCount(const Conversion& c);
int OutputFileCount(const Conversion& c);
int RunTranscode(Conversion& c);       // the transcode over every output and input file; < 0 on failure
void CloseEngineFiles(Conversion& c);  // frees every file, stream and codec the run opened

}  // namespace velmora
