#pragma once
// Numbers as the engine reads and writes them: always in the C locale, whatever locale the host
// program adopted (a windowed host may print 29.97 as "29,97" otherwise).
#include <string>

namespace velmora {

// Leading decimal integer ("  -12abc" -> -12); 0 when there is none. Clamped to the int range.
int ParseLeadingInt(const char* text);
// Leading integer in any base ("0x1F", "017", "42"); `end` (optional) receives where it stopped.
long ParseAnyBaseInt(const char* text, const char** end = nullptr, int base = 0);
// Leading decimal number ("1.25x" -> 1.25, "1e3" -> 1000); 0 when there is none.
double ParseLeadingDouble(const char* text);
// The same, held to the float range (a larger magnitude becomes the largest float).
float ParseLeadingFloat(const char* text);

// A number held to the int range, truncated toward zero; NaN gives 0.
int SaturatedInt(double value);

// printf-style formatting in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Switches this thread to the C locale for its lifetime (printf, strtod...), then restores.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    void* m_previous;
};

}  // namespace velmora
