/*
 * Builds the report in one pass over the live window, asking the path helpers, the widgets and the
 * source list for their present state, so two calls can give different texts.
 */
#include "app/startup_report.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>

#include "app/main_dialog.h"
#include "platform/app_paths.h"
#include "sources/source_list.h"

namespace velmora {

QString startupReport(MainDialog& window, bool skinLoaded)
{
    QString text = QStringLiteral("assets %1\n").arg(programFolder());
    text += skinLoaded ? QStringLiteral("skin loaded\n") : QStringLiteral("skin missing\n");
    const QString help = programFile(QStringLiteral("help/overview.htm"));
    text += QStringLiteral("help %1 %2\n")
                .arg(help, QFileInfo(help).isFile() ? QStringLiteral("found") : QStringLiteral("missing"));
    text += QStringLiteral("font %1\n").arg(QFontInfo(window.font()).family());
    // A text shows whole when its control is at least as wide as the text asks, in the fonts
    // this machine has.
    const auto cut = [&text](const QWidget* control, const QString& shown) {
        // Hidden controls are passed over, so a window not yet shown yields no cut lines. A button
        // 80 wide whose hint is 96 is reported; one exactly 96 wide is not.
        if (control->isVisible() && !shown.isEmpty() && control->width() < control->sizeHint().width())
            text += QStringLiteral("cut %1 %2\n").arg(control->objectName(), shown);
    };
    // Wrapped labels may be narrower than their text and continue on the next line, and a
    // picture's width says nothing about text.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->wordWrap() && label->pixmap().isNull())
            cut(label, label->text());
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        cut(button, button->text());
    for (const SourceEntry& entry : window.sourceList().entries())
        text += QStringLiteral("row %1\n").arg(entry.path);
    text += QStringLiteral("end\n");
    return text;
}

}  // namespace velmora
