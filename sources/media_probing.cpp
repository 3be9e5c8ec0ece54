#include "sources/media_probing.h"

#include <QFile>
#include <QFileInfo>
#include <climits>

#include "base/debug_log.h"
#include "platform/app_paths.h"
#include "platform/media/media_detector.h"
#include "platform/media/playback_graph.h"
#include "platform/prompts.h"

namespace velmora {

namespace {

void logResult(HResult hr, const char* what) { DebugLog(kLogWarn, "HRESULT hr=%d, %s ", hr, what); }

}  // namespace

bool isPlayBackAble(const QString& path, QWidget* dialogParent)
{
    HResult hr = kHrFail;
    {
        PlaybackGraph graph;
        hr = graph.RenderFile(path);
    }  // the graph is released before the dialog is shown
    if (hr == kHrOk)
        return true;
    prompts().showDecoderDialog(dialogParent);
    if (hr == kHrVideoNotRendered)
        DebugLog(kLogWarn, "Video Render false in isPlayBackAble");
    else if (hr == kHrAudioNotRendered)
        DebugLog(kLogWarn, "Aideo Render false in isPlayBackAble");
    return false;
}

std::int64_t GetFileSize(const QString& path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    DebugLog(kLogWarn, "hFile=%d, %s", opened ? file.handle() : -1, "CreateFile in GetFileSize");
    if (!opened)
        return 0;
    return file.size();
}

int GetFileInfo(const QString& path, double* frameRate, double* duration, int* hasVideo, int* hasAudio, int* width,
    int* height, int* bitRate)
{
    if (frameRate)
        *frameRate = 0;
    if (duration)
        *duration = 0;
    if (hasVideo)
        *hasVideo = 0;
    if (hasAudio)
        *hasAudio = 0;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (bitRate)
        *bitRate = 0;

    const std::int64_t size = GetFileSize(path);
    if (size == 0)
        return kHrFail;

    MediaDetector detector;
    HResult hr = kHrOk;
    logResult(hr, "pDet.CoCreateInstance(__uuidof(MediaDet)) in GetFileInfo");

    hr = detector.put_Filename(path);
    logResult(hr, "pDet->put_Filename(Filename) in GetFileInfo");
    if (Failed(hr))
        return hr;

    long streamCount = 0;
    hr = detector.get_OutputStreams(&streamCount);
    logResult(hr, "pDet->get_OutputStreams(&lStreamCount) in GetFileInfo");

    double videoLength = 0;
    double audioLength = 0;
    for (long i = 0; i < streamCount; ++i) {
        hr = detector.put_CurrentStream(i);
        logResult(hr, "pDet->put_CurrentStream(i) in GetFileInfo");
        MediaMajorType type = kMajorTypeOther;
        hr = detector.get_StreamType(&type);
        logResult(hr, "pDet->get_StreamType(&major_type) in GetFileInfo");
        if (Failed(hr))
            continue;
        if (type == kMajorTypeVideo) {
            if (hasVideo)
                *hasVideo = 1;
            double rate = 0;
            detector.get_FrameRate(&rate);
            if (frameRate)
                *frameRate = rate;
            detector.get_StreamLength(&videoLength);
            StreamMediaType mt;
            hr = detector.get_StreamMediaType(&mt);
            logResult(hr, "pDet->get_StreamMediaType(&mt) in GetFileInfo");
            if (Succeeded(hr)) {
                if (mt.formatType == kFormatVideoInfo || mt.formatType == kFormatVideoInfo2) {
                    // Pictures with non-square pixels (DVDs, HDV camcorders) have a size as well:
                    // without it the preview could not show them paused.
                    if (mt.formatType == kFormatVideoInfo2)
                        DebugLog(
                            kLogWarn, "ERROR! ASSERT(FALSE) %s", "mt.formattype == FORMAT_VideoInfo2 in GetFileInfo");
                    if (width)
                        *width = mt.width;
                    if (height)
                        *height = mt.height < 0 ? -mt.height : mt.height;
                    if (bitRate)
                        *bitRate = mt.bitRate;
                } else if (mt.formatType == kFormatMpeg2Video) {
                    DebugLog(kLogWarn, "ERROR! ASSERT(FALSE) %s", "mt.formattype == FORMAT_MPEG2Video in GetFileInfo");
                }
            }
        } else if (type == kMajorTypeAudio) {
            if (hasAudio)
                *hasAudio = 1;
            detector.get_StreamLength(&audioLength);
            StreamMediaType mt;
            hr = detector.get_StreamMediaType(&mt);
            logResult(hr, "pDet->get_StreamMediaType(&mt) in GetFileInfo");
        }
    }

    const double longest = audioLength > videoLength ? audioLength : videoLength;
    if (bitRate) {
        DebugLog(kLogWarn, "double d=%f, %s", longest, "max(dAudioDuration, dVideoDuration) in GetFileInfo");
        // A file whose streams report no length has no average rate (rather than a division
        // by zero).
        if (longest > 0) {
            const double bytesPerSecond = static_cast<double>(size) / longest;
            const double bits = static_cast<double>(static_cast<std::int64_t>(bytesPerSecond)) * 8.0;
            *bitRate = bits > INT_MAX ? INT_MAX : static_cast<int>(bits);
        } else {
            *bitRate = 0;
        }
    }
    if (duration)
        *duration = longest;
    return hr;
}

QString GrabImagePath() { return dataFile(QStringLiteral("grabImage.bmp")); }

int GrabImage(const QString& path)
{
    MediaDetector detector;
    logResult(kHrOk, "Create m_pMediaDetGrab object in GrabImage.");
    HResult hr = detector.put_Filename(path);
    logResult(hr, "Set grab filename for m_pMediaDetGrab object in GrabImage.");
    const QString target = GrabImagePath();
    QFile::remove(target);

    long streamCount = 0;
    hr = detector.get_OutputStreams(&streamCount);
    logResult(hr, "Get media stream count in GrabImage.");

    for (long i = 0; i < streamCount; ++i) {
        hr = detector.put_CurrentStream(i);
        logResult(hr, "Set current stream in GrabImage.");
        MediaMajorType type = kMajorTypeOther;
        hr = detector.get_StreamType(&type);
        logResult(hr, "Get the type of current stream in GrabImage.");
        if (Failed(hr) || type != kMajorTypeVideo)
            continue;

        StreamMediaType mt;
        hr = detector.get_StreamMediaType(&mt);
        DebugLog(kLogWarn, "HRESULT hr=%d, Get the media type of current stream in GrabImage.", hr);
        double length = 0;
        hr = detector.get_StreamLength(&length);
        logResult(hr, "Get the length of current stream in");
        double at = 0.1 * length;
        // ASF files seek poorly: their thumbnail is the first picture.
        const QString lowered = path.toLower();
        if (mt.subtype == QLatin1String(kSubtypeAsf) || lowered.contains(QLatin1String("asf")) ||
            lowered.contains(QLatin1String("wmv")))
            at = 0;
        hr = detector.WriteBitmapBits(at, kThumbnailWidth, kThumbnailHeight, target);
        logResult(hr, "WriteBitmapBits in GrabImage.");
        return hr == kHrOk ? 1 : 0;
    }
    return 0;
}

}  // namespace velmora
