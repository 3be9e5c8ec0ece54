/*
 * Takes the engine's and the FFmpeg libraries' messages to standard error and ends an engine call
 * on a fatal error. EngineLog and the library callback meet in EngineLogV, which hands each
 * message to the current log function. The threshold is checked in DefaultEngineLog, so a
 * replacement function receives everything and must filter for itself. PrintOpenError and
 * FatalEngineError write directly and ignore the threshold. The threshold, the line-start flag and
 * the log function are shared by the whole process.
 */
#include "engine/engine_diagnostics.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace velmora {

namespace {

int g_logThreshold = kLogDebug;
bool g_atLineStart = true;
EngineLogFunction g_logFunction = &DefaultEngineLog;

// Library levels are much finer than ours; keep the library's chatter out of the default output.
int EngineLevelOf(int libraryLevel)
{
    if (libraryLevel <= AV_LOG_ERROR)
        return kLogError;
    // Warnings lie between the library's error and information levels, so they come out as
    // kLogInfo.
    if (libraryLevel <= AV_LOG_INFO)
        return kLogInfo;
    return kLogDebug + 1;  // verbose and debugging chatter: only with "-v 3" or more
}

void LibraryLogCallback(void* context, int level, const char* format, va_list args)
{
    if (level == AV_LOG_QUIET)
        return;
    EngineLogV(context, EngineLevelOf(level), format, args);
}

// The library's own level filter, matched to our threshold so that it does not format messages
// we would drop anyway.
int LibraryLevelFor(int threshold)
{
    // Threshold 0 maps to errors only, 1 and 2 both to information, and 3 or more to everything.
    if (threshold < kLogError)
        return AV_LOG_QUIET;
    if (threshold == kLogError)
        return AV_LOG_ERROR;
    if (threshold <= kLogDebug)
        return AV_LOG_INFO;
    return AV_LOG_TRACE;
}

bool g_libraryRouted = false;

}  // namespace

int LogThreshold() { return g_logThreshold; }

void SetLogThreshold(int threshold)
{
    // Before RouteLibraryLog has run, only our own threshold changes; that function passes the
    // stored value on when it runs.
    g_logThreshold = threshold;
    if (g_libraryRouted)
        av_log_set_level(LibraryLevelFor(threshold));
}

AlwaysShownMessages::AlwaysShownMessages() : m_savedThreshold(g_logThreshold)
{
    // With "-v 0" the threshold rises to 1 until the destructor puts 0 back; with "-v 3" it stays
    // at 3. A SetLogThreshold made in between is lost at the restore.
    if (g_logThreshold < kLogInfo)
        SetLogThreshold(kLogInfo);
}

AlwaysShownMessages::~AlwaysShownMessages() { SetLogThreshold(m_savedThreshold); }

void DefaultEngineLog(const void* context, int level, const char* format, va_list args)
{
    if (level > g_logThreshold)
        return;
    if (level == kLogError)
        std::fputs("A>", stderr);
    if (g_atLineStart && context != nullptr) {
        // The start of the object is read as a pointer, so a non-null context without a leading
        // AVClass pointer breaks here.
        const AVClass* avClass = *static_cast<const AVClass* const*>(context);
        if (avClass != nullptr && avClass->item_name != nullptr)
            std::fprintf(
                stderr, "[%s @ %p]", avClass->item_name(const_cast<void*>(context)), static_cast<const void*>(avClass));
    }
    // Only the format is searched, not the arguments. Without a newline in it the next message
    // continues the line and gets no name. Dropped messages returned earlier and leave the flag
    // alone.
    g_atLineStart = std::strchr(format, '\n') != nullptr;
    std::vfprintf(stderr, format, args);
}

void EngineLogV(const void* context, int level, const char* format, va_list args)
{
    g_logFunction(context, level, format, args);
}

void EngineLog(const void* context, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineLogV(context, level, format, args);
    va_end(args);
}

void SetEngineLogFunction(EngineLogFunction function)
{
    g_logFunction = function != nullptr ? function : &DefaultEngineLog;
}

void RouteLibraryLog()
{
    g_libraryRouted = true;
    av_log_set_level(LibraryLevelFor(g_logThreshold));
    av_log_set_callback(&LibraryLogCallback);
}

int OpenErrorCodeFromLibrary(int averror)
{
    if (averror == AVERROR(EIO) || averror == AVERROR_EOF)
        return kOpenErrorIo;
    if (averror == AVERROR_INVALIDDATA)
        return kOpenErrorInvalidData;
    if (averror == AVERROR(ENOMEM))
        return kOpenErrorNoMemory;
    if (averror == AVERROR_DEMUXER_NOT_FOUND || averror == AVERROR_MUXER_NOT_FOUND)
        return kOpenErrorUnknownFormat;
    // Codes without a case of their own end here, such as AVERROR(ENOENT) for a missing file.
    return kOpenErrorOther;
}

void PrintOpenError(const char* filename, int code)
{
    switch (code) {
    case kOpenErrorIo:
        std::fprintf(stderr,
            "A>%s: I/O error occurred\n"
            "Usually that means that input file is truncated and/or corrupted.\n",
            filename);
        break;
    case kOpenErrorNumberExpected:
        std::fprintf(stderr,
            "A>%s: Incorrect image filename syntax.\n"
            "Use '%%d' to specify the image number:\n"
            "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\n"
            "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.\n",
            filename);
        break;
    case kOpenErrorInvalidData: std::fprintf(stderr, "A>%s: Error while parsing header\n", filename); break;
    case kOpenErrorNoMemory: std::fprintf(stderr, "A>%s: memory allocation error occurred\n", filename); break;
    case kOpenErrorUnknownFormat: std::fprintf(stderr, "A>%s: Unknown format\n", filename); break;
    default: std::fprintf(stderr, "A>%s: Error while opening file\n", filename); break;
    }
}

void EngineFatal()
{
    std::fflush(stderr);
    std::fflush(stdout);
    throw EngineFatalError{};
}

void FatalEngineError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    // Must come before EngineFatal, which throws and does not return here.
    va_end(args);
    EngineFatal();
}

void ReportInternalFailure(const char* file, int line)
{
    EngineLog(nullptr, kLogError, "Abort at %s:%d\n", file, line);
}

}  // namespace velmora
