/*
 * Builds a complete BMP file in memory from an image and puts it on disk with one write. The two
 * put helpers store numbers low byte first, so the header bytes do not depend on the machine's
 * byte order. Header and pixel rows share one zero-filled buffer, which leaves the row padding and
 * the header fields that are not set at zero.
 */
#include "platform/media/bitmap_file.h"

#include <QFile>
#include <cstdint>
#include <vector>

namespace velmora::media {

namespace {
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

bool writeBitmap24(const QImage& source, const QString& path)
{
    if (source.isNull())
        return false;
    // The cast to QRgb below needs 32-bit pixels, whatever format the caller hands in.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, 15 + 3 = 18, and clearing the two
    // low bits gives 16.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    const size_t headerBytes = 14 + 40;
    std::vector<uint8_t> out(headerBytes + rowBytes * height, 0);

    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<uint32_t>(out.size()));
    put32(out, 10, static_cast<uint32_t>(headerBytes));
    put32(out, 14, 40);  // BITMAPINFOHEADER
    put32(out, 18, static_cast<uint32_t>(width));
    put32(out, 22, static_cast<uint32_t>(height));  // positive: bottom-up
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 30, 0);  // uncompressed
    put32(out, 34, static_cast<uint32_t>(rowBytes * height));
    put32(out, 38, 2835);  // 72 dpi
    put32(out, 42, 2835);

    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* row = out.data() + headerBytes + rowBytes * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(qBlue(line[x]));
            row[3 * x + 1] = static_cast<uint8_t>(qGreen(line[x]));
            row[3 * x + 2] = static_cast<uint8_t>(qRed(line[x]));
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) ==
        static_cast<qint64>(out.size());
    // Closing flushes what QFile still buffers, so a full disk may show up only in error()
    // afterwards and not in the count that write() returned.
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();  // never leave half a picture behind
        return false;
    }
    return true;
}

}  // namespace velmora::media
