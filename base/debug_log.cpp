#include "base/debug_log.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace velmora {

namespace {
std::atomic<int> g_threshold{0};

// Beyond this the log starts anew at the next start: a trace, not an archive.
constexpr long kLargestLogBytes = 1 << 20;

std::mutex g_sinkMutex;
bool g_sinksChosen = false;
bool g_toStderr = false;
std::FILE* g_logFile = nullptr;

// Where the trace goes: the log file in the user's cache folder always, standard error only when
// VELMORA3GP_DEBUG asks for it (so that a start from a terminal stays quiet).
void chooseSinks()
{
    g_sinksChosen = true;
    const char* wanted = std::getenv("VELMORA3GP_DEBUG");
    g_toStderr = wanted && *wanted && std::string(wanted) != "0";
    const std::string path = DebugLogPath();
    if (path.empty())
        return;
    const std::string folder = path.substr(0, path.rfind('/'));
    for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1))
        mkdir(folder.substr(0, at).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    struct stat info = {};
    const bool tooLarge = stat(path.c_str(), &info) == 0 && info.st_size > kLargestLogBytes;
    g_logFile = std::fopen(path.c_str(), tooLarge ? "w" : "a");
}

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
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (!g_sinksChosen)
        chooseSinks();
    if (g_logFile) {
        std::fprintf(g_logFile, layout, "???", message);
        std::fflush(g_logFile);
    }
    if (g_toStderr)
        std::fprintf(stderr, layout, "???", message);
}

std::string DebugLogPath()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/')
        return std::string(cache) + "/velmora3gp/velmora3gp.log";
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + "/.cache/velmora3gp/velmora3gp.log";
    return std::string();
}

void ResetDebugLogThreshold()
{
    g_threshold.store(0);
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_logFile)
        std::fclose(g_logFile);
    g_logFile = nullptr;
    g_sinksChosen = false;
}

}  // namespace velmora
