/*
 * Reads and prints numbers with a decimal point whatever locale the user has. The parsers hand one
 * shared C locale to the library or scan digits themselves, while FormatC switches the calling
 * thread's locale through ScopedCLocale.
 */
#include "base/c_locale_numbers.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace velmora {

namespace {

locale_t CLocale()
{
    // Made once on first use and never freed, since a thread may still have it installed.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

int ParseLeadingInt(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The cap is one above INT_MAX so that "-2147483648" keeps its exact value; "99999999999"
        // stops here and becomes 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate, keep scanning digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

long ParseAnyBaseInt(const char* text, const char** end, int base)
{
    if (text == nullptr) {
        if (end != nullptr)
            *end = text;
        return 0;
    }
    // With no digits to read, strtol_l leaves this at the start of the text, so a caller can tell
    // that from a real 0.
    char* stop = nullptr;
    const long value = strtol_l(text, &stop, base, CLocale());
    if (end != nullptr)
        *end = stop;
    return value;
}

double ParseLeadingDouble(const char* text)
{
    if (text == nullptr)
        return 0;
    return strtod_l(text, nullptr, CLocale());
}

float ParseLeadingFloat(const char* text)
{
    const double value = ParseLeadingDouble(text);
    // Converting a double outside float's range is undefined, so 1e39 becomes FLT_MAX, while an
    // infinity stays one.
    if (value > FLT_MAX)
        return value == HUGE_VAL ? HUGE_VALF : FLT_MAX;
    if (value < -FLT_MAX)
        return value == -HUGE_VAL ? -HUGE_VALF : -FLT_MAX;
    return static_cast<float>(value);  // also NaN, which a float holds
}

int SaturatedInt(double value)
{
    // NaN fails both range comparisons and would otherwise reach the cast.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

std::string FormatC(const char* format, ...)
{
    ScopedCLocale cLocale;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // This pass only measures and uses up args, hence the copy for the second; 2.5 with "%.1f"
    // gives 3, plus one for the terminator.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

ScopedCLocale::ScopedCLocale() : m_previous(uselocale(CLocale())) {}

ScopedCLocale::~ScopedCLocale() { uselocale(static_cast<locale_t>(m_previous)); }

}  // namespace velmora
