#pragma once
// The subtitles a file will get, drawn over the preview's pictures as the conversion draws them
// into the file's: the same source, style and clock, at the preview's picture size.
#include <QImage>
#include <QString>
#include <memory>

#include "engine/transcode/subtitle_burner.h"
#include "platform/media/media_file.h"

namespace velmora {

class SubtitleOverlay {
public:
    // For the "-burnsubs" value a run of sourcePath gets ("0:s:1" or a subtitle file); null when
    // there is none or it cannot be drawn.
    static std::unique_ptr<SubtitleOverlay> Create(const QString& burnValue, const QString& sourcePath);

    // Draws the subtitles on screen at `time` (from the start of the file) into the picture; a
    // picture whose drawing fails is left as it is.
    void Draw(QImage& image, ReferenceTime time, ReferenceTime fileStart);

private:
    SubtitleOverlay(SubtitleSource source, SubtitleProbe probe);

    SubtitleSource m_source;
    SubtitleProbe m_probe;
    std::unique_ptr<SubtitleBurner> m_burner;  // for m_size; made again when the size changes
    QSize m_size;
    bool m_failed = false;  // the burner could not be made: nothing is drawn
};

}  // namespace velmora
