#include "app/skin.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace velmora {

namespace {

// The skin's own colours for whatever its sheet does not paint (texts left to the palette, the
// list's rows, tooltips): a dark desktop palette would otherwise draw white text on the skin's
// light backgrounds. The skin is a light one on every desktop.
QPalette SkinPalette()
{
    const QColor ink(0x2b, 0x18, 0x30), paper(0xf7, 0xf0, 0xf8), plum(0x7b, 0x3a, 0x80), quiet(0x6e, 0x55, 0x72);
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(0xf1, 0xe7, 0xf2));
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, paper);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::Button, QColor(0xe9, 0xd8, 0xeb));
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, plum);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, Qt::white);
        palette.setColor(group, QPalette::ToolTipText, ink);
        palette.setColor(group, QPalette::PlaceholderText, quiet);
        palette.setColor(group, QPalette::Link, plum);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, quiet);
    palette.setColor(QPalette::Disabled, QPalette::Text, quiet);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, quiet);
    palette.setColor(QPalette::Disabled, QPalette::Base, paper);
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(0xf1, 0xe7, 0xf2));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0xe9, 0xd8, 0xeb));
    return palette;
}

}  // namespace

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
    QApplication::setPalette(SkinPalette());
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
