#include "engine/report/engine_diagnostics.h"

#include <string>

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace velmora {

namespace {

// Library levels are much finer than ours; keep the library's chatter out of the default output.
int EngineLevelOf(int libraryLevel)
{
    // Library levels grow as messages get less serious, so "at or below" also takes in the fatal
    // and panic levels; warnings fall into the information branch.
    if (libraryLevel <= AV_LOG_ERROR)
        return kLogError;
    if (libraryLevel <= AV_LOG_INFO)
        return kLogInfo;
    return kLogDebug + 1;  // verbose and debugging chatter: only with "-v 3" or more
}

// The library's own level filter, matched to our threshold so that it does not format messages
// we would drop anyway.
int LibraryLevelFor(int threshold)
{
    if (threshold < kLogError)
        return AV_LOG_QUIET;
    if (threshold == kLogError)
        return AV_LOG_ERROR;
    // Thresholds 1 and 2 share one library level, since EngineLevelOf yields 0, 1 or 3 and nothing
    // at 2.
    if (threshold <= kLogDebug)
        return AV_LOG_INFO;
    return AV_LOG_TRACE;
}

// The name of a context as a message shows it at the start of a line.
void AppendContextName(std::string& text, const void* context)
{
    const AVClass* avClass = *static_cast<const AVClass* const*>(context);
    if (avClass == nullptr || avClass->item_name == nullptr)
        return;
    char name[256];
    std::snprintf(
        name, sizeof name, "[%s @ %p]", avClass->item_name(const_cast<void*>(context)), static_cast<const void*>(avClass));
    text += name;
}

void AppendFormatted(std::string& text, const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        text.append(small, static_cast<size_t>(length));
    } else {
        std::string large(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        text.append(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

// The log that messages naming no context (av_dump_format's descriptions of the files) belong
// to, while a conversion has them written on its own thread (AlwaysShownMessages). Per thread:
// two conversions side by side each keep their own.
thread_local EngineLogger* t_speakingFor = nullptr;

// The conversion that claimed the context, if any.
EngineLogger* OwnerOf(void* context)
{
    if (context == nullptr)
        return nullptr;
    const AVClass* avClass = *static_cast<const AVClass* const*>(context);
    if (avClass == nullptr)
        return nullptr;
    // The class pointer proves the concrete type before the cast. Any other class, such as a
    // codec's private options, has no owner here, and an unclaimed context yields its null opaque.
    if (avClass == avcodec_get_class())
        return static_cast<EngineLogger*>(static_cast<AVCodecContext*>(context)->opaque);
    if (avClass == avformat_get_class())
        return static_cast<EngineLogger*>(static_cast<AVFormatContext*>(context)->opaque);
    return nullptr;
}

void LibraryLogCallback(void* context, int level, const char* format, va_list args)
{
    if (level == AV_LOG_QUIET)
        return;
    const int engineLevel = EngineLevelOf(level);
    if (EngineLogger* owner = context != nullptr ? OwnerOf(context) : t_speakingFor) {
        owner->LogV(context, engineLevel, format, args);
        return;
    }
    // Nobody's: as a log at the default threshold writes it, each message taken as the start
    // of a line.
    if (engineLevel > kLogDebug)
        return;
    std::string text = engineLevel == kLogError ? "A>" : "";
    if (context != nullptr)
        AppendContextName(text, context);
    AppendFormatted(text, format, args);
    std::fputs(text.c_str(), stderr);
}

}  // namespace

void EngineLogger::SetThreshold(int threshold)
{
    m_threshold = threshold;
    av_log_set_level(LibraryLevelFor(threshold));
}

void EngineLogger::LogV(const void* context, int level, const char* format, va_list args) const
{
    if (level > Threshold())
        return;
    std::string text;
    if (level == kLogError)
        text = "A>";
    if (m_atLineStart && context != nullptr)
        AppendContextName(text, context);
    m_atLineStart.store(std::strchr(format, '\n') != nullptr, std::memory_order_relaxed);
    AppendFormatted(text, format, args);
    Write(level, text.c_str());
}

void EngineLogger::Write(int level, const char* text) const
{
    if (m_sink != nullptr)
        m_sink(m_sinkContext, level, text);
    else
        std::fputs(text, stderr);
}

void EngineLogger::Fatal(const char* format, ...) const
{
    std::string text;
    va_list args;
    va_start(args, format);
    AppendFormatted(text, format, args);
    va_end(args);
    // After the blank lines a message may open with.
    const size_t first = text.find_first_not_of('\n');
    text.insert(first == std::string::npos ? text.size() : first, "A>");
    Write(kLogError, text.c_str());
    EngineFatal();
}

void EngineLogger::Log(const void* context, int level, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogV(context, level, format, args);
    va_end(args);
}

// Takes over the context's opaque field, which OwnerOf casts back to a logger. Nothing else may be
// stored there, and the logger must outlive the context's last message.
void EngineLogger::Claim(AVCodecContext* context)
{
    if (context != nullptr)
        context->opaque = this;
}

void EngineLogger::Claim(AVFormatContext* context)
{
    if (context != nullptr)
        context->opaque = this;
}

AlwaysShownMessages::AlwaysShownMessages(EngineLogger& log)
    : m_log(log), m_savedThreshold(log.Threshold()), m_savedSpeaker(t_speakingFor)
{
    if (m_savedThreshold < kLogInfo)
        m_log.SetThreshold(kLogInfo);
    t_speakingFor = &log;
}

AlwaysShownMessages::~AlwaysShownMessages()
{
    t_speakingFor = m_savedSpeaker;
    m_log.SetThreshold(m_savedThreshold);
}

void RouteLibraryLog()
{
    // The same function every time: a conversion starting beside another changes nothing.
    av_log_set_callback(&LibraryLogCallback);
}

int OpenErrorCodeFromLibrary(int averror)
{
    // Reaching the end of the file while opening it counts as an I/O error, which gives the user
    // the hint about a truncated file.
    if (averror == AVERROR(EIO) || averror == AVERROR_EOF)
        return kOpenErrorIo;
    if (averror == AVERROR_INVALIDDATA)
        return kOpenErrorInvalidData;
    if (averror == AVERROR(ENOMEM))
        return kOpenErrorNoMemory;
    if (averror == AVERROR_DEMUXER_NOT_FOUND || averror == AVERROR_MUXER_NOT_FOUND)
        return kOpenErrorUnknownFormat;
    return kOpenErrorOther;
}

void PrintOpenError(const EngineLogger& log, const char* filename, int code)
{
    switch (code) {
    case kOpenErrorIo:
        log.Log(nullptr, kLogError,
            "%s: I/O error occurred\n"
            "Usually that means that input file is truncated and/or corrupted.\n",
            filename);
        break;
    case kOpenErrorNumberExpected:
        log.Log(nullptr, kLogError,
            "%s: Incorrect image filename syntax.\n"
            "Use '%%d' to specify the image number:\n"
            "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\n"
            "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.\n",
            filename);
        break;
    case kOpenErrorInvalidData: log.Log(nullptr, kLogError, "%s: Error while parsing header\n", filename); break;
    case kOpenErrorNoMemory: log.Log(nullptr, kLogError, "%s: memory allocation error occurred\n", filename); break;
    case kOpenErrorUnknownFormat: log.Log(nullptr, kLogError, "%s: Unknown format\n", filename); break;
    default: log.Log(nullptr, kLogError, "%s: Error while opening file\n", filename); break;
    }
}

void EngineFatal()
{
    // Both streams are flushed before unwinding, so text already printed appears before anything
    // the host writes afterwards.
    std::fflush(stderr);
    std::fflush(stdout);
    throw EngineFatalError{};
}


}  // namespace velmora
