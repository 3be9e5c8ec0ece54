/*
 * Logs one media call per line, at warning level when its result is a failure.
 */
#include "preview/media_call_log.h"

#include "base/debug_log.h"

namespace velmora {

void LogMediaCall(HResult hr, const char* what)
{
    DebugLog(Failed(hr) ? kLogWarn : kLogInfo, "HRESULT hr=%d, %s ", static_cast<int>(hr), what);
}

}  // namespace velmora
