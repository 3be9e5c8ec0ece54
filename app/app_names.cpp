#include "app/app_names.h"

#include <QApplication>

#include "base/version.h"

namespace velmora {

void setUpApplicationNames()
{
    QApplication::setApplicationName(QStringLiteral("Velmora3GP"));
    // Ties the windows to the menu entry, whose icon the desktop's task switcher shows.
    QApplication::setDesktopFileName(QString::fromLatin1(kVelmoraAppId));
}

}  // namespace velmora
