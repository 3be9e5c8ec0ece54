#pragma once
#include <QString>

namespace velmora {

// Whole seconds as "hh:mm:ss" ("%02d:%02d:%02d"); hours are not wrapped at 24.
QString FormatHms(int seconds);

}  // namespace velmora
