#pragma once
// How the engine talks: messages on standard error, errors marked "A>", a leveled log, and
// fatal errors that end the engine call.
//
// A fatal error (a bad option value, an output file that cannot be set up) writes its message
// and unwinds to EngineMain, which frees what the run had opened and returns 0. The console
// program turns that into exit status 1; a windowed host simply gets 0 and carries on. The
// unwinding never leaves the engine: nothing outside EngineMain sees it. So everything a fatal
// path may skip must be owned by RAII objects or by the engine-wide lists.
#include <cstdarg>

namespace velmora {

// Log levels of EngineLog.
constexpr int kLogError = 0;
constexpr int kLogInfo = 1;
constexpr int kLogDebug = 2;

// Messages above the threshold are not written. Starts at 2 (everything); "-v" sets it; it is
// kept from one run to the next.
int LogThreshold();
void SetLogThreshold(int threshold);

// Leveled log to standard error. `context` may be null or point to an object whose first member
// is an AVClass pointer (a codec or format context); at the start of a line its name is shown.
// Level 0 messages get the "A>" prefix.
void EngineLog(const void* context, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void EngineLogV(const void* context, int level, const char* format, va_list args);

// EngineLog goes through this replaceable step; the default formats as described above.
using EngineLogFunction = void (*)(const void* context, int level, const char* format, va_list args);
void SetEngineLogFunction(EngineLogFunction function);  // null restores the default
void DefaultEngineLog(const void* context, int level, const char* format, va_list args);

// While it lives, information messages are written whatever "-v" says: the descriptions of the
// input and output files are part of what the engine always tells.
class AlwaysShownMessages {
public:
    AlwaysShownMessages();
    ~AlwaysShownMessages();
    AlwaysShownMessages(const AlwaysShownMessages&) = delete;
    AlwaysShownMessages& operator=(const AlwaysShownMessages&) = delete;

private:
    int m_savedThreshold;
};

// Sends the FFmpeg libraries' own messages through EngineLog (errors at level 0, warnings and
// information at 1, the library's verbose and debugging messages at 3, beyond the default
// threshold).
void RouteLibraryLog();

// Open-error codes of PrintOpenError.
constexpr int kOpenErrorIo = -2;              // I/O error, truncated or corrupted file
constexpr int kOpenErrorNumberExpected = -3;  // image-sequence name without a number pattern
constexpr int kOpenErrorInvalidData = -4;     // header could not be parsed
constexpr int kOpenErrorNoMemory = -5;
constexpr int kOpenErrorUnknownFormat = -6;
constexpr int kOpenErrorOther = -1;

// Turns an FFmpeg error code (AVERROR...) into one of the codes above.
int OpenErrorCodeFromLibrary(int averror);
// Writes the message for a failed file open; `code` is one of the kOpenError... codes.
void PrintOpenError(const char* filename, int code);

// The type that carries a fatal error up to EngineMain. Only EngineMain catches it.
struct EngineFatalError {};

// Ends the engine call after a message that was already written.
[[noreturn]] void EngineFatal();
// Writes the printf-style message to standard error, then ends the engine call.
[[noreturn]] void FatalEngineError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A state the engine's design excludes: writes "A>Abort at file:line".
void ReportInternalFailure(const char* file, int line);

}  // namespace velmora
