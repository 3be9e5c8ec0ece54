// The "hh:mm:ss" parser on arbitrary text, and the formatter on arbitrary second counts: no
// undefined behaviour, and what one writes the other reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QString>

#include "sources/hms_time.h"

namespace {

// Largest count "hh:mm:ss" can show: 99 hours, 59 minutes, 59 seconds.
constexpr int kLargestShown = 99 * 3600 + 59 * 60 + 59;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int seconds = velmora::ParseHms(text);
    Require(seconds >= -1 && seconds <= 99 * 3600 + 99 * 60 + 99);
    if (seconds >= 0 && seconds <= kLargestShown)
        Require(velmora::ParseHms(velmora::FormatHms(seconds)) == seconds);

    if (size >= sizeof(int)) {
        int count = 0;
        std::memcpy(&count, data, sizeof count);
        const QString shown = velmora::FormatHms(count);
        if (count >= 0 && count <= kLargestShown)
            Require(velmora::ParseHms(shown) == count);
    }
    return 0;
}
