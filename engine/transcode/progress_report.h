#pragma once
// The status line and the progress record handed to the host, at most twice a second while a
// conversion runs and once at its end, followed then by the byte summary on standard error.
#include "engine/transcode/transcode_state.h"

namespace velmora {

// True when the report's time had come (whatever the verbosity): the half-second beat that other
// periodic work of the run follows.
bool ReportProgress(const TranscodeRun& run, bool lastReport);

// Builds the status line and the record's figures without the time rule or the callback.
// Returns false when nothing is to be reported (verbosity 0 between reports).
struct ProgressRecord;
bool BuildProgressRecord(const TranscodeRun& run, bool lastReport, ProgressRecord& record);

}  // namespace velmora
