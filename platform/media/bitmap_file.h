#pragma once
// Writes pictures as uncompressed 24-bit BMP files (bottom-up rows, BGR, rows padded to four
// bytes), the form every image reader takes.
#include <QImage>
#include <QString>

namespace velmora::media {

// Replaces the file as a whole: a reader never sees half a picture. False when it cannot be
// written.
bool writeBitmap24(const QImage& image, const QString& path);

}  // namespace velmora::media
