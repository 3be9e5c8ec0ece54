#include "base/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {
std::atomic<int> g_threshold{0};

// The threshold is fixed by the first call that finds a usable value in the environment.
int currentThreshold()
{
    int t = g_threshold.load();
    if (t != 0)
        return t;
    const char* env = std::getenv("MJPEG_VERBOSITY");
    if (env) {
        int candidate = 3 - std::atoi(env);
        if (candidate >= 1 && candidate <= 4) {
            g_threshold.store(candidate);
            return candidate;
        }
    }
    return 0;
}
}  // namespace

void DebugLog(int level, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    const int threshold = currentThreshold();
    if (level < 3 && level < threshold)
        return;

    const char* layout = nullptr;
    switch (level) {
    case kLogDebug: layout = "--DEBUG: [%s] %s\n"; break;
    case kLogInfo: layout = "   INFO: [%s] %s\n"; break;
    case kLogWarn: layout = "++ WARN: [%s] %s\n"; break;
    case kLogError: layout = "**ERROR: [%s] %s\n"; break;
    default: return;
    }
    // There is no debugger channel on this platform: standard error is the only sink.
    std::fprintf(stderr, layout, "???", message);
}

void ResetDebugLogThreshold() { g_threshold.store(0); }

}  // namespace velmora
