#pragma once
// Where a picture lies in an image that may hold black bands around it (letterbox, pillarbox).
#include <QImage>
#include <QRect>

namespace velmora::test {

// The bounding box of the pixels brighter than near-black; empty when there are none.
inline QRect PictureArea(const QImage& image, int darkest = 8)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > darkest)
                area |= QRect(x, y, 1, 1);
    return area;
}

}  // namespace velmora::test
