/*
 * Resolves a burn-in value to a subtitle source once, then draws the cues for a given time into
 * preview pictures. Draw makes its burner on the first picture and again when the picture size
 * changes, wraps the image's own memory as a frame, and copies the drawn frame back row by row. A
 * burner that cannot be made sets m_failed, so later calls return at once instead of trying and
 * logging again.
 */
#include "preview/subtitle_overlay.h"

#include <QFile>
#include <cstring>

#include "base/debug_log.h"
#include "engine/job/subtitle_streams.h"

namespace velmora {

std::unique_ptr<SubtitleOverlay> SubtitleOverlay::Create(const QString& burnValue, const QString& sourcePath)
{
    if (burnValue.isEmpty())
        return nullptr;
    ResolvedSubtitles resolved =
        ResolveSubtitles(QFile::encodeName(burnValue).toStdString(), QFile::encodeName(sourcePath).toStdString());
    if (!resolved.probe.usable) {
        DebugLog(kLogWarn, "Preview without subtitles: %s", resolved.probe.why_not.c_str());
        return nullptr;
    }
    return std::unique_ptr<SubtitleOverlay>(new SubtitleOverlay(std::move(resolved.source), std::move(resolved.probe)));
}

SubtitleOverlay::SubtitleOverlay(SubtitleSource source, SubtitleProbe probe)
    : m_source(std::move(source)), m_probe(std::move(probe))
{}

void SubtitleOverlay::Draw(QImage& image, ReferenceTime time, ReferenceTime fileStart)
{
    if (m_failed || image.format() != QImage::Format_RGB32)
        return;
    if (!m_burner || image.size() != m_size) {
        std::string whyNot;
        const SubtitleCanvas canvas{image.width(), image.height(), AV_PIX_FMT_RGB32, 0};
        m_burner = SubtitleBurner::Create(m_source, m_probe, canvas, whyNot);
        m_size = image.size();
        if (!m_burner) {
            m_failed = true;
            DebugLog(kLogWarn, "Preview without subtitles: %s", whyNot.c_str());
            return;
        }
    }
    // A stream's cues run on the file's clock; a subtitle file's from the start of the video.
    const ReferenceTime clock = m_source.input >= 0 ? time + fileStart : time;
    // The frame borrows the image's pixels and owns no buffer, so the image must outlive the call.
    // bits() detaches shared image data first, which keeps other copies of the picture unchanged.
    AVFrame picture{};
    picture.format = AV_PIX_FMT_RGB32;
    picture.width = image.width();
    picture.height = image.height();
    picture.data[0] = image.bits();
    picture.linesize[0] = static_cast<int>(image.bytesPerLine());
    const FramePtr drawn = m_burner->Draw(&picture, clock / 10000);
    if (!drawn || drawn->width != image.width() || drawn->height != image.height())
        return;
    const size_t rowBytes = static_cast<size_t>(image.width()) * 4;
    // Rows go one at a time because the two pictures may pad their lines differently.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), drawn->data[0] + static_cast<ptrdiff_t>(y) * drawn->linesize[0], rowBytes);
}

}  // namespace velmora
