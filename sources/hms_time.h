#pragma once
// Times as the window shows them: whole seconds as "hh:mm:ss".
#include <QString>

namespace velmora {

// "%02d:%02d:%02d" of hours, minutes (0-59) and seconds (0-59).
QString FormatHms(int seconds);

// Reads a text of exactly 8 characters "hh:mm:ss" (digits, ':' at positions 2 and 5) back into
// seconds; minutes and seconds up to 99 are taken as they stand ("00:99:99" is 99*60 + 99).
// Anything else gives -1.
int ParseHms(const QString& text);

}  // namespace velmora
