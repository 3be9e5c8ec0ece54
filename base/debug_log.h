#pragma once
// The program's one trace channel. Levels: 1 debug, 2 info, 3 warning, 4 error.
// MJPEG_VERBOSITY sets the threshold: 1 drops debug lines, -1 drops debug and info lines,
// unset or 3 and more keeps everything. Warnings and errors are never dropped.
// The lines go to a log file in the user's cache folder (DebugLogPath), and to standard error
// only when the environment variable VELMORA3GP_DEBUG is set (and not "0").
#include <string>

namespace velmora {

enum DebugLevel { kLogDebug = 1, kLogInfo = 2, kLogWarn = 3, kLogError = 4 };

void DebugLog(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// $XDG_CACHE_HOME/velmora3gp/velmora3gp.log, else ~/.cache/velmora3gp/velmora3gp.log; empty
// without either.
std::string DebugLogPath();

// Forgets the threshold and the sinks chosen from the environment (tests change the variables
// between cases).
void ResetDebugLogThreshold();

}  // namespace velmora
