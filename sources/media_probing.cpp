/*
 * Answers three questions about a source file: whether it can be played, what its streams look
 * like, and which picture stands for it. checkPlayable tries a real playback graph and turns the
 * outcome into a reason, which reportUnplayable gathers into dialogs; isPlayBackAble joins the two
 * for a single file. GetFileInfo and the two grab functions instead walk the streams with a
 * MediaDetector, where put_CurrentStream selects the stream that the following calls describe.
 * Most detector results are logged, and only some of them stop the work.
 */
#include "sources/media_probing.h"

#include <functional>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/av_handles.h"
#include "base/debug_log.h"
#include "base/file_kind.h"
#include "platform/app_paths.h"
#include "platform/media/media_detector.h"
#include "platform/media/playback_graph.h"
#include "platform/prompts.h"

namespace velmora {

namespace {

// A call that failed is a warning; one that worked only a trace of the steps.
void logResult(HResult hr, const char* what) { DebugLog(Failed(hr) ? kLogWarn : kLogInfo, "HRESULT hr=%d, %s ", hr, what); }

// "video: hevc", "audio: opus" for each stream of the file that no decoder here takes.
QStringList undecodableStreams(const QString& path)
{
    // An empty list has two meanings: the file could not be opened at all, or each of its video
    // and sound streams has a decoder that opens.
    QStringList streams;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return streams;
    // Ownership passes to the handle only after a successful open; on failure avformat_open_input
    // has already freed the context.
    InputFilePtr file(raw);
    avformat_find_stream_info(file.get(), nullptr);
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVCodecParameters* par = file->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        CodecContextPtr context(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        // Finding a decoder is not enough, since it may still refuse these stream parameters.
        // Opening it here settles that, and the context is released at the end of each round.
        const bool opens = context && avcodec_parameters_to_context(context.get(), par) >= 0 &&
            avcodec_open2(context.get(), decoder, nullptr) >= 0;
        if (opens)
            continue;
        // A codec the libraries do not know at all is named by the tag the file gives it.
        QString codec = QString::fromLatin1(avcodec_get_name(par->codec_id));
        // A tag above 0xffff is shown as its four characters, a smaller one as a hexadecimal
        // number padded to four digits: 0x161 becomes "0x0161".
        if (par->codec_id == AV_CODEC_ID_NONE && par->codec_tag != 0) {
            char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
            codec = par->codec_tag > 0xffff ? QCoreApplication::translate("velmora::MediaProbing", "unknown codec '%1'")
                                                  .arg(QString::fromLatin1(av_fourcc_make_string(tag, par->codec_tag)))
                                            : QCoreApplication::translate("velmora::MediaProbing", "unknown codec 0x%1")
                                                  .arg(par->codec_tag, 4, 16, QLatin1Char('0'));
        }
        streams << QStringLiteral("%1: %2").arg(par->codec_type == AVMEDIA_TYPE_VIDEO
                ? QCoreApplication::translate("velmora::MediaProbing", "video")
                : QCoreApplication::translate("velmora::MediaProbing", "audio"),
            codec);
    }
    return streams;
}

}  // namespace

PlayableCheck checkPlayable(const QString& path)
{
    PlayableCheck check;
    // Told apart before anything opens them: opening a named pipe blocks until someone writes.
    const FileKind kind = KindOfFile(QFile::encodeName(path).toStdString());
    if (IsSpecialFile(kind)) {
        check.problem = kind == FileKind::kNamedPipe
            ? QCoreApplication::translate("velmora::MediaProbing", "a named pipe, not a file")
            : kind == FileKind::kSocket ? QCoreApplication::translate("velmora::MediaProbing", "a socket, not a file")
                                        : QCoreApplication::translate("velmora::MediaProbing", "a device, not a file");
        return check;
    }
    HResult hr = kHrFail;
    {
        PlaybackGraph graph;
        hr = graph.RenderFile(path);
    }  // the graph is released before any dialog is shown
    // Results that already explain themselves return from here. Whatever is left, including a
    // graph that could not render its video or sound, goes on to the search for missing decoders.
    switch (hr) {
    case kHrOk: check.playable = true; return check;
    case kHrFileNotFound:
        check.problem = QCoreApplication::translate("velmora::MediaProbing", "no such file");
        return check;
    case kHrAccessDenied:
        // A folder arrives with the same result as a file without read permission, so the two are
        // told apart only for the wording.
        check.problem = QFileInfo(path).isDir()
            ? QCoreApplication::translate("velmora::MediaProbing", "a folder, not a file")
            : QCoreApplication::translate("velmora::MediaProbing", "cannot be read (no permission)");
        return check;
    case kHrUnknownFileType:
        check.problem = QCoreApplication::translate("velmora::MediaProbing", "not a video or sound file");
        return check;
    default: break;
    }
    if (hr == kHrVideoNotRendered)
        DebugLog(kLogWarn, "Video Render false in isPlayBackAble");
    else if (hr == kHrAudioNotRendered)
        DebugLog(kLogWarn, "Aideo Render false in isPlayBackAble");
    // Opens the file a second time, which is why it is done only after playback has failed for a
    // reason not covered above.
    const QStringList codecs = undecodableStreams(path);
    if (codecs.isEmpty()) {
        check.problem =
            QCoreApplication::translate("velmora::MediaProbing", "holds no video or sound this program can play");
        return check;
    }
    // Sends the file to the decoder dialog in reportUnplayable rather than to the plain warning.
    check.lacksDecoder = true;
    check.problem = QCoreApplication::translate("velmora::MediaProbing", "no decoder for %1")
                        .arg(codecs.join(QStringLiteral(", ")));
    return check;
}

// checks[i] must belong to paths[i]; if the lists differ in length, the surplus is ignored.
// However many files failed, the user sees at most two dialogs: one for the files lacking a
// decoder and one for the rest. With no failures nothing is shown.
void reportUnplayable(const QStringList& paths, const std::vector<PlayableCheck>& checks, QWidget* dialogParent)
{
    QStringList withoutDecoder, others;
    for (size_t i = 0; i < checks.size() && i < static_cast<size_t>(paths.size()); ++i) {
        if (checks[i].playable)
            continue;
        const QString line = QStringLiteral("%1 (%2)").arg(paths[static_cast<qsizetype>(i)], checks[i].problem);
        (checks[i].lacksDecoder ? withoutDecoder : others) << line;
    }
    if (!others.isEmpty()) {
        const QString head = others.size() == 1
            ? QCoreApplication::translate("velmora::MediaProbing", "This file cannot be added:\n\n")
            : QCoreApplication::translate("velmora::MediaProbing", "These files cannot be added:\n\n");
        prompts().message(dialogParent, head + others.join(QLatin1Char('\n')), QMessageBox::Warning, QMessageBox::Ok);
    }
    if (!withoutDecoder.isEmpty())
        prompts().showDecoderDialog(dialogParent, withoutDecoder.join(QLatin1Char('\n')));
}

bool isPlayBackAble(const QString& path, QWidget* dialogParent)
{
    const PlayableCheck check = checkPlayable(path);
    if (!check.playable)
        reportUnplayable({path}, {check}, dialogParent);
    return check.playable;
}

// Gives 0 both for an empty file and for one that cannot be opened; GetFileInfo treats the two
// alike.
std::int64_t GetFileSize(const QString& path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    DebugLog(kLogInfo, "hFile=%d, %s", opened ? file.handle() : -1, "CreateFile in GetFileSize");
    if (!opened)
        return 0;
    return file.size();
}

// Each output pointer may be null when the caller does not need that value. The others are zeroed
// first, so an early return leaves zeros and not stale numbers.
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

    // Measured before the detector is set up: an empty or unreadable file ends here, and the size
    // is needed again below for the average bit rate.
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
    // Streams are visited in order, and a later one writes over an earlier one of the same type:
    // with two video streams the frame rate is that of the second. A stream whose type cannot be
    // read is skipped.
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
                    // A negative height is the bitmap convention for rows stored from the top
                    // down; -144 is reported as 144.
                    if (height)
                        *height = mt.height < 0 ? -mt.height : mt.height;
                    if (bitRate)
                        *bitRate = mt.bitRate;
                } else if (mt.formatType == kFormatMpeg2Video) {
                    // Such a stream is only logged: it sets hasVideo, frame rate and length, but
                    // adds no picture size.
                    DebugLog(kLogWarn, "ERROR! ASSERT(FALSE) %s", "mt.formattype == FORMAT_MPEG2Video in GetFileInfo");
                }
            }
        } else if (type == kMajorTypeAudio) {
            if (hasAudio)
                *hasAudio = 1;
            detector.get_StreamLength(&audioLength);
            // Nothing is read from this media type; the call counts for its result, which is
            // logged and may become the return value.
            StreamMediaType mt;
            hr = detector.get_StreamMediaType(&mt);
            logResult(hr, "pDet->get_StreamMediaType(&mt) in GetFileInfo");
        }
    }

    // Sound and picture may differ in length, and the longer one counts as the file's duration: 8
    // s of video with 10 s of sound gives 10.
    const double longest = audioLength > videoLength ? audioLength : videoLength;
    // From here on bitRate is the average over the whole file, sound and container included; it
    // replaces any rate a video stream gave in the loop.
    if (bitRate) {
        DebugLog(kLogInfo, "double d=%f, %s", longest, "max(dAudioDuration, dVideoDuration) in GetFileInfo");
        // A file whose streams report no length has no average rate (rather than a division
        // by zero).
        if (longest > 0) {
            const double bytesPerSecond = static_cast<double>(size) / longest;
            // Bytes per second are cut to a whole number before the conversion to bits: 1,000,000
            // bytes over 30 s give 33333 bytes/s and so 266664 bits/s. The product stays a double
            // so that the limit at INT_MAX can be checked before the cast.
            const double bits = static_cast<double>(static_cast<std::int64_t>(bytesPerSecond)) * 8.0;
            *bitRate = bits > INT_MAX ? INT_MAX : static_cast<int>(bits);
        } else {
            *bitRate = 0;
        }
    }
    if (duration)
        *duration = longest;
    // This is the result of the last call assigned to hr, not a verdict on all streams.
    return hr;
}

// The name is fixed, so there is one such picture at a time and each GrabImage call replaces the
// one before.
QString GrabImagePath() { return dataFile(QStringLiteral("grabImage.bmp")); }

namespace {

// Finds the first video stream of `path` and hands `take` the detector and the time of the
// thumbnail: a tenth of the video's length, or the first picture of ASF/WMV files.
HResult GrabThumbnailWith(const QString& path, double* shownAspect,
    const std::function<HResult(MediaDetector&, double at)>& take)
{
    // Stays 0 when the file has no video stream, so a caller can tell that no aspect is known.
    if (shownAspect)
        *shownAspect = 0;
    MediaDetector detector;
    logResult(kHrOk, "Create m_pMediaDetGrab object in GrabImage.");
    HResult hr = detector.put_Filename(path);
    logResult(hr, "Set grab filename for m_pMediaDetGrab object in GrabImage.");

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
        DebugLog(Failed(hr) ? kLogWarn : kLogInfo, "HRESULT hr=%d, Get the media type of current stream in GrabImage.", hr);
        if (shownAspect)
            *shownAspect = mt.shownAspect;
        double length = 0;
        hr = detector.get_StreamLength(&length);
        logResult(hr, "Get the length of current stream in");
        // A 95 s video gives its thumbnail at 9.5 s.
        double at = 0.1 * length;
        // ASF files seek poorly: their thumbnail is the first picture.
        const QString lowered = path.toLower();
        if (mt.subtype == QLatin1String(kSubtypeAsf) || lowered.contains(QLatin1String("asf")) ||
            lowered.contains(QLatin1String("wmv")))
            at = 0;
        // The first video stream decides: if take fails, its result is returned and no later
        // stream is tried.
        return take(detector, at);
    }
    return kHrFail;
}

}  // namespace

// Returns 1 when the picture was written and 0 otherwise, not an HResult.
int GrabImage(const QString& path, double* shownAspect)
{
    const QString target = GrabImagePath();
    // Removed first, so that a failed grab does not leave the previous file's picture to be taken
    // for this one.
    QFile::remove(target);
    const HResult hr = GrabThumbnailWith(
        path, shownAspect,
        [&](MediaDetector& detector, double at) {
            const HResult written = detector.WriteBitmapBits(at, kThumbnailWidth, kThumbnailHeight, target);
            logResult(written, "WriteBitmapBits in GrabImage.");
            return written;
        });
    return hr == kHrOk ? 1 : 0;
}

// Works like GrabImage but keeps the picture in memory and leaves the file at GrabImagePath alone.
// The result code is dropped: when there is no video stream the callback does not run and the
// image stays null.
QImage GrabThumbnail(const QString& path, double* shownAspect)
{
    QImage image;
    GrabThumbnailWith(
        path, shownAspect,
        [&](MediaDetector& detector, double at) {
            const HResult got = detector.GetBitmapBits(at, kThumbnailWidth, kThumbnailHeight, &image);
            logResult(got, "GetBitmapBits in GrabThumbnail.");
            return got;
        });
    return image;
}

}  // namespace velmora
