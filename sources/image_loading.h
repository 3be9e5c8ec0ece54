#pragma once
// Still pictures for the source list: the row frame and the thumbnails.
#include <QImage>
#include <QString>

namespace velmora {

// Loads an image file (bmp, gif, jpg/jpeg, png, ico, tif/tiff, tga, pcx, wmf, chosen by the
// extension) and draws it, shrunk to fit but never enlarged and centred, into a new black
// 24-bit picture of width x height. A null image when the extension is not one of those or the
// file cannot be read.
QImage LoadImage(int width, int height, const QString& path);

}  // namespace velmora
