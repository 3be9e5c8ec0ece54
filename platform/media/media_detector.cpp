#include "platform/media/media_detector.h"

namespace velmora {

const char* const kSubtypeAsf = "asf";

struct MediaDetector::Impl {};

MediaDetector::MediaDetector() : d(new Impl) {}
MediaDetector::~MediaDetector() = default;

HResult MediaDetector::put_Filename(const QString&) { return kHrNotImplemented; }
HResult MediaDetector::get_Filename(QString*) const { return kHrNotImplemented; }
HResult MediaDetector::get_OutputStreams(long*) const { return kHrNotImplemented; }
HResult MediaDetector::put_CurrentStream(long) { return kHrNotImplemented; }
HResult MediaDetector::get_CurrentStream(long*) const { return kHrNotImplemented; }
HResult MediaDetector::get_StreamType(MediaMajorType*) const { return kHrNotImplemented; }
HResult MediaDetector::get_FrameRate(double*) const { return kHrNotImplemented; }
HResult MediaDetector::get_StreamLength(double*) const { return kHrNotImplemented; }
HResult MediaDetector::get_StreamMediaType(StreamMediaType*) const { return kHrNotImplemented; }
HResult MediaDetector::WriteBitmapBits(double, long, long, const QString&) { return kHrNotImplemented; }
HResult MediaDetector::GetBitmapBits(double, long, long, QImage*) { return kHrNotImplemented; }

}  // namespace velmora
