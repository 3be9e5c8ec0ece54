#include "app/app_names.h"

#include <QApplication>

namespace velmora {

void setUpApplicationNames()
{
    QApplication::setApplicationName(QStringLiteral("Velmora3GP"));
    QApplication::setDesktopFileName(QStringLiteral("velmora3gp"));
}

}  // namespace velmora
