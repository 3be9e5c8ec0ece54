#pragma once
// Test side: every picture of a file's first video stream, decoded front to back with nothing
// but the libraries, as the yardstick for the media layer's seeking and painting.
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace velmora::test {

struct ReferencePicture {
    std::int64_t time = 0;  // 100 ns units from the file's start
    QImage image;           // RGB32, at the size asked for
};

// All pictures in presentation order, in a box of width x height: scaled to fill it, or to their
// shape as shown between black bands when that differs from the box's by kShapeSlack or more.
// Empty when the file cannot be decoded.
std::vector<ReferencePicture> decodeAllPictures(const QString& path, int width, int height);

// The picture on screen at time t: the last one starting at or before t.
const ReferencePicture* pictureAt(const std::vector<ReferencePicture>& pictures, std::int64_t t);

// Mean absolute difference of the colour channels, 0..255 (images of the same size).
double meanDifference(const QImage& a, const QImage& b);

// A copy of an AVI clip (MPEG-4 video + MP3) whose video or audio stream names a codec that
// no library knows, so that stream cannot be decoded.
bool writeUndecodableCopy(const QString& from, const QString& to, bool breakVideo);

// Test directories and clips.
QString clipPath(const QString& name);  // in one temporary folder for the whole program

}  // namespace velmora::test
