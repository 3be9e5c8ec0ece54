/*
 * Draws the program's images from SVG templates in the resources. The template's colour marks are
 * replaced as text with the palette of the wanted look, and the result is rendered at the screen's
 * real pixel density. The icon is built through the same path, once for each size.
 */
#include "app/button_art.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Resources compiled into a static library are registered by name, outside any namespace.
static void registerArtResources() { Q_INIT_RESOURCE(app_images); }

namespace velmora {

namespace {

struct Colours {
    const char* base;
    const char* light;
    const char* dark;
    const char* glyph;
};

// The plum of the skin, a step lighter under the mouse and a step darker while held down.
Colours coloursFor(ArtLook look)
{
    switch (look) {
    case ArtLook::Hover: return {"#9a4da0", "#c48cc9", "#5e2a63", "#ffffff"};
    case ArtLook::Pressed: return {"#5a2660", "#7b3a80", "#3a1540", "#f0ddf2"};
    case ArtLook::Normal: break;
    }
    return {"#7b3a80", "#a366a8", "#4e2152", "#ffffff"};
}

}  // namespace

void initArtResources()
{
    // A static local runs its initialiser once, so later calls cost nothing.
    static const bool done = [] {
        registerArtResources();
        return true;
    }();
    (void)done;
}

QImage renderArt(const QString& name, QSize size, ArtLook look)
{
    initArtResources();
    QFile file(QStringLiteral(":/images/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    const Colours c = coloursFor(look);
    // The marks must be replaced before the renderer parses the text, since they are not valid
    // colours.
    svg.replace("@BASE@", c.base);
    svg.replace("@LIGHT@", c.light);
    svg.replace("@DARK@", c.dark);
    svg.replace("@GLYPH@", c.glyph);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    const qreal ratio =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
    // Real pixels: a 22×22 drawing at ratio 2 gets a 44×44 image. Once the ratio is set on the
    // image the painter works in logical units, so the target below is still 22×22.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QIcon appIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48, 64}) {
        const QImage image = renderArt(QStringLiteral("app_icon"), QSize(side, side));
        // A drawing that fails to render is left out, so the icon may have fewer sizes or be
        // empty.
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace velmora
