#pragma once
// Which phones play a file made with the output settings, in a phone owner's words: the lowest
// decoder level the settings need ("H.263 level 10: plays on every 3GPP phone").
#include <QString>

#include "engine/phone/phone_level.h"

namespace velmora {

struct OutputSettings;

QString phoneReachText(const OutputSettings& settings);
QString phoneReachText(const PhoneLevel& level);

}  // namespace velmora
