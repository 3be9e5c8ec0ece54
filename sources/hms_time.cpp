/*
 * Turns whole seconds into fixed-width clock text and such text back into seconds, keeping no
 * state between calls.
 */
#include "sources/hms_time.h"

namespace velmora {

QString FormatHms(int seconds)
{
    // 3725 gives 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 = 5, so "01:02:05".
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

int ParseHms(const QString& text)
{
    if (text.size() != 8)
        return -1;
    int digits[6];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        const QChar c = text.at(i);
        if (i == 2 || i == 5) {
            if (c != QLatin1Char(':'))
                return -1;
        } else {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            digits[n++] = c.unicode() - '0';
        }
    }
    return (10 * digits[0] + digits[1]) * 3600 + (10 * digits[2] + digits[3]) * 60 + (10 * digits[4] + digits[5]);
}

}  // namespace velmora
