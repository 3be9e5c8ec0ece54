#include "sources/image_loading.h"

#include <QImageReader>
#include <QPainter>

#include "base/debug_log.h"

namespace velmora {

namespace {

// Reader format for an extension, or an empty text for one the list does not take.
QByteArray FormatForExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    if (ext == QLatin1String("bmp"))
        return "bmp";
    if (ext == QLatin1String("gif"))
        return "gif";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "jpg";
    if (ext == QLatin1String("png"))
        return "png";
    if (ext == QLatin1String("ico"))
        return "ico";
    if (ext == QLatin1String("tiff") || ext == QLatin1String("tif"))
        return "tiff";
    if (ext == QLatin1String("tga"))
        return "tga";
    if (ext == QLatin1String("pcx"))
        return "pcx";
    if (ext == QLatin1String("wmf"))
        return "wmf";
    return {};
}

}  // namespace

QImage LoadImage(int width, int height, const QString& path)
{
    const QByteArray format = FormatForExtension(path);
    if (format.isEmpty() || width <= 0 || height <= 0)
        return {};
    QImageReader reader(path, format);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        DebugLog(kLogWarn, "Load image false in LoadImage");
        return {};
    }
    DebugLog(kLogInfo, "Load image successfully in LoadImage");

    // Shrink to fit along the side that binds; integer multiply-divide as the frame sizes are.
    const qint64 pw = picture.width(), ph = picture.height();
    qint64 fw = pw, fh = ph;
    if (width * ph < height * pw) {  // the box is relatively taller than the picture
        if (pw > width) {
            fw = width;
            fh = ph * width / pw;
        }
    } else if (ph > height) {
        fh = height;
        fw = pw * height / ph;
    }

    QImage box(width, height, QImage::Format_RGB888);
    box.fill(Qt::black);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(static_cast<int>((width - fw) / 2), static_cast<int>((height - fh) / 2),
                          static_cast<int>(fw), static_cast<int>(fh)),
        picture);
    return box;
}

}  // namespace velmora
