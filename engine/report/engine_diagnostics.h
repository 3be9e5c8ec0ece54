#pragma once
// How the engine talks: messages on standard error, errors marked "A>", a leveled log, and
// fatal errors that end the engine call.
//
// A fatal error (a bad option value, an output file that cannot be set up) writes its message
// and unwinds to EngineMain, which frees what the run had opened and returns 0. The console
// program turns that into exit status 1; a windowed host simply gets 0 and carries on. The
// unwinding never leaves the engine: nothing outside EngineMain sees it. So everything a fatal
// path may skip must be owned by RAII objects or by the conversion's lists.
#include <atomic>
#include <cstdarg>

struct AVCodecContext;
struct AVFormatContext;

namespace velmora {

// Log levels of EngineLogger.
constexpr int kLogError = 0;
constexpr int kLogInfo = 1;
constexpr int kLogDebug = 2;

// One conversion's leveled log to standard error. A message's `context` may be null or point to
// an object whose first member is an AVClass pointer (a codec or format context); at the start
// of a line its name is shown. Level 0 messages get the "A>" prefix.
class EngineLogger {
public:
    // Messages above the threshold are not written. Starts at 2 (everything); "-v" sets it.
    int Threshold() const { return m_threshold.load(std::memory_order_relaxed); }
    // Also sets the libraries' own level filter, so that they do not format messages no
    // conversion would write. The filter is the process's: the last conversion to set it wins.
    void SetThreshold(int threshold);

    void Log(const void* context, int level, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void LogV(const void* context, int level, const char* format, va_list args) const;

    // Writes the printf-style message whatever the threshold, "A>" at the start of its first
    // line, then ends the engine call (see EngineFatalError).
    [[noreturn]] void Fatal(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Where the messages go: standard error unless a sink is given, which then gets each
    // message (a line or a part of one, with its "A>" and context name) and its level.
    using Sink = void (*)(void* context, int level, const char* text);
    void SetSink(Sink sink, void* context)
    {
        m_sink = sink;
        m_sinkContext = context;
    }

    // The libraries' messages about the codec and format contexts of this conversion come here
    // (RouteLibraryLog); the conversion marks each context it opens with this.
    void Claim(AVCodecContext* context);
    void Claim(AVFormatContext* context);

private:
    void Write(int level, const char* text) const;

    // The libraries' worker threads (frame-threaded decoders) log through here too.
    std::atomic<int> m_threshold{kLogDebug};
    mutable std::atomic<bool> m_atLineStart{true};
    Sink m_sink = nullptr;  // set before the conversion starts, read from any thread after
    void* m_sinkContext = nullptr;
};

// While it lives, information messages are written whatever "-v" says: the descriptions of the
// input and output files are part of what the engine always tells. The libraries' messages that
// name no context, written on this thread meanwhile, are this log's.
class AlwaysShownMessages {
public:
    explicit AlwaysShownMessages(EngineLogger& log);
    ~AlwaysShownMessages();
    AlwaysShownMessages(const AlwaysShownMessages&) = delete;
    AlwaysShownMessages& operator=(const AlwaysShownMessages&) = delete;

private:
    EngineLogger& m_log;
    int m_savedThreshold;
    EngineLogger* m_savedSpeaker;
};

// Sends the FFmpeg libraries' own messages to the log of the conversion whose codec or format
// context they are about (errors at level 0, warnings and information at 1, the library's
// verbose and debugging messages at 3, beyond the default threshold); messages about anything
// else are written as a fresh log at the default threshold would write them.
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
// Writes the message for a failed file open to `log`; `code` is one of the kOpenError... codes.
void PrintOpenError(const EngineLogger& log, const char* filename, int code);

// The type that carries a fatal error up to EngineMain. Only EngineMain catches it.
struct EngineFatalError {};

// Ends the engine call after a message that was already written.
[[noreturn]] void EngineFatal();

}  // namespace velmora
