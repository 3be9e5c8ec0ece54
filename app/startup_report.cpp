/*
 * Collects the report afresh on each call from the program folder, the disk and the window's
 * source list; only the skin's state has to come from the caller.
 */
#include "app/startup_report.h"

#include <QFileInfo>

#include "app/main_dialog.h"
#include "platform/app_paths.h"
#include "sources/source_list.h"

namespace velmora {

QString startupReport(MainDialog& window, bool skinLoaded)
{
    QString text = QStringLiteral("assets %1\n").arg(programFolder());
    text += skinLoaded ? QStringLiteral("skin loaded\n") : QStringLiteral("skin missing\n");
    const QString help = programFile(QStringLiteral("help/overview.htm"));
    // A folder of that name counts as missing.
    text += QStringLiteral("help %1 %2\n")
                .arg(help, QFileInfo(help).isFile() ? QStringLiteral("found") : QStringLiteral("missing"));
    for (const SourceEntry& entry : window.sourceList().entries())
        text += QStringLiteral("row %1\n").arg(entry.path);
    text += QStringLiteral("end\n");
    return text;
}

}  // namespace velmora
