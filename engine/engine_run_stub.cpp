// Until file opening lands: nothing can be opened, so no run can start.
#include "engine/engine_run.h"

#include <cstdio>

namespace velmora {

void OpenInputFile(const char* filename) { std::fprintf(stderr, "A>%s: cannot open input files yet\n", filename); }
void OpenOutputFile(const char* filename) { std::fprintf(stderr, "A>%s: cannot create output files yet\n", filename); }
void ApplyTargetPreset(const char* target) { std::fprintf(stderr, "A>Unknown target: %s\n", target); }
int InputFileCount() { return 0; }
int OutputFileCount() { return 0; }
int RunTranscode() { return -1; }
void CloseEngineFiles() {}

}  // namespace velmora
