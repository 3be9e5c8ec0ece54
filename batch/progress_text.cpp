#include "batch/progress_text.h"

#include <QCoreApplication>

#include "sources/hms_time.h"

#include <climits>
#include <cmath>

namespace velmora {

namespace {

// Seconds as an int for FormatHms, held inside the int range (a fraction of almost nothing
// estimates an absurd total that must not overflow).
int ClampSeconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(seconds);
}

}  // namespace

ProgressLine FormatProgressLine(int64_t elapsedMs, int64_t framesOut, int frameTotal)
{
    ProgressLine line;
    const QString elapsed = FormatHms(ClampSeconds(static_cast<double>(elapsedMs / 1000)));
    if (frameTotal <= 0) {
        // Nothing to divide by: no percentage and no estimate, only the time spent so far.
        line.text = QCoreApplication::translate("velmora::ProgressText", "Elapsed Time:%1;").arg(elapsed);
        return line;
    }

    const double fraction = static_cast<double>(framesOut) / frameTotal;
    const QString total = fraction > 0 ? FormatHms(ClampSeconds(static_cast<double>(elapsedMs) / fraction * 0.001))
                                       : QStringLiteral("--:--:--");
    const double percent = fraction * 100.0;
    // QString::number writes the C locale's point, whatever the user's locale.
    line.text = QCoreApplication::translate("velmora::ProgressText", "Total time:%1; Elapsed Time:%2; Finished %3%;")
                    .arg(total, elapsed, QString::number(percent, 'f', 2))
                    .left(kMaxProgressText);
    line.percent = percent >= INT_MAX ? INT_MAX : percent <= INT_MIN ? INT_MIN : static_cast<int>(percent);
    return line;
}

QString FormatQueueLine(int fileNumber, int fileCount, double secondsLeft)
{
    const QString left =
        secondsLeft < 0 ? QStringLiteral("--:--:--") : FormatHms(ClampSeconds(std::round(secondsLeft)));
    return QCoreApplication::translate("velmora::ProgressText", "File %1 of %2 \u2014 about %3 left for all")
        .arg(fileNumber)
        .arg(fileCount)
        .arg(left);
}

}  // namespace velmora
