#include "app/skin.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace velmora {

bool loadSkin(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString sheet = QString::fromUtf8(file.readAll());
    if (sheet.trimmed().isEmpty())
        return false;
    // The sheet is drawn for the Fusion style, so that it looks the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    qApp->setStyleSheet(sheet);
    return true;
}

void setSkinName(QWidget* window, const char* name)
{
    window->setProperty("skin", QString::fromLatin1(name));
    // A window already polished picks up the rules of its new name.
    if (window->style()) {
        window->style()->unpolish(window);
        window->style()->polish(window);
    }
}

}  // namespace velmora
