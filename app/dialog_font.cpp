#include "app/dialog_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace velmora {

void applyDialogFont(QWidget* window)
{
    // One family, the first one installed: a single family name is what child widgets inherit
    // reliably through nested containers.
    static const QString family = [] {
        for (const char* candidate : {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow", "DejaVu Sans"}) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        }
        return QString();
    }();
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSize(8);
    // The application's font too: controls inside containers and the message boxes take it
    // from there whatever the style sheet does to their parents.
    if (QApplication::font() != font)
        QApplication::setFont(font);
    window->setFont(font);
}

}  // namespace velmora
