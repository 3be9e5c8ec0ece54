// Build tool: renders an SVG drawing into a 24-bit BMP file (on white), or into a PNG file with
// its transparency kept (the desktop's icons), of the given size.
// Usage: render_bitmap <in.svg> <out.bmp|out.png> <width> <height>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s in.svg out.bmp|out.png width height\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool png = out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    QImage image(QString::fromLatin1(argv[3]).toInt(), QString::fromLatin1(argv[4]).toInt(),
        png ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(png ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const bool saved = png ? image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG")
                           : image.convertToFormat(QImage::Format_RGB888).save(out, "BMP");
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
