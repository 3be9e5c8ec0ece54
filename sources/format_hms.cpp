/*
 * Splits whole seconds into clock fields: 3725 gives "01:02:05".
 */
#include "sources/format_hms.h"

namespace velmora {

QString FormatHms(int seconds)
{
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

}  // namespace velmora
