#pragma once
// Writes pictures as uncompressed 24-bit BMP files (bottom-up rows, BGR, rows padded to four
// bytes), the form every image reader takes.
#include <QImage>
#include <QString>

namespace velmora::media {

// Replaces the file; false (and no file) when it cannot be written completely.
bool writeBitmap24(const QImage& image, const QString& path);

}  // namespace velmora::media
