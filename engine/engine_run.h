#pragma once
// The steps of a run that parsing triggers and EngineMain drives: opening inputs and outputs,
// the target presets, the transcode itself and the clean-up. The option parser calls these; the
// files they open live until CloseEngineFiles.
namespace velmora {

void OpenInputFile(const char* filename);    // "-i": opens at once with the input options so far
void OpenOutputFile(const char* filename);   // every non-option argument
void ApplyTargetPreset(const char* target);  // "-target"
int InputFileCount();
int OutputFileCount();
int RunTranscode();       // the transcode over every output and input file; < 0 on failure
void CloseEngineFiles();  // frees every file, stream and codec the run opened

}  // namespace velmora
