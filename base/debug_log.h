#pragma once
// The program's one trace channel. Levels: 1 debug, 2 info, 3 warning, 4 error.
// MJPEG_VERBOSITY sets the threshold: 1 drops debug lines, -1 drops debug and info lines,
// unset or 3 and more keeps everything. Warnings and errors are never dropped.
namespace velmora {

enum DebugLevel { kLogDebug = 1, kLogInfo = 2, kLogWarn = 3, kLogError = 4 };

void DebugLog(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Forgets the threshold read from the environment (tests change the variable between cases).
void ResetDebugLogThreshold();

}  // namespace velmora
