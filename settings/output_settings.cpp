/*
 * Turns the indices kept in OutputSettings into codec names and file extensions, and fits the
 * frame size to the chosen codec. The lookups check an index against its table first, so one that
 * names no row gives the first entry. Only legalizeFrameSize changes the settings it is given.
 */
#include "settings/output_settings.h"

#include "base/debug_log.h"
#include "engine/plan/frame_size_rules.h"
#include "engine/plan/output_codecs.h"
#include "settings/output_tables.h"

#include <QDir>

namespace velmora {

QString defaultOutputFolder() { return QDir::homePath() + QStringLiteral("/Velmora3GPFolder/"); }

const char* videoCodecName(const OutputSettings& settings)
{
    return inTable(kVideoCodecNames, settings.videoCodecIndex) ? kVideoCodecNames[settings.videoCodecIndex]
                                                               : kVideoCodecNames[kCodecH263];
}

bool legalizeFrameSize(OutputSettings& settings, const char* from)
{
    const FrameSize legal =
        LegalFrameSize(settings.frameWidth, settings.frameHeight, settings.videoCodecIndex != kCodecH263);
    if (legal.width == settings.frameWidth && legal.height == settings.frameHeight)
        return false;
    // Logged before the assignments below, while the settings still hold the size being replaced.
    DebugLog(kLogWarn, "%s: frame size %d x %d cannot be encoded as %s, using %d x %d", from, settings.frameWidth,
        settings.frameHeight, videoCodecName(settings), legal.width, legal.height);
    settings.frameWidth = legal.width;
    settings.frameHeight = legal.height;
    return true;
}

const char* soundCodecName(const OutputSettings& settings)
{
    const auto& rows = SoundCodecs();
    const int i = settings.soundCodecIndex;
    // The sign is tested before the cast to size_t, which would turn -1 into a huge subscript. The
    // fallback needs the list to have at least one row.
    return i >= 0 && i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)].key : rows.front().key;
}

const char* outputExtension(const OutputSettings& settings)
{
    return inTable(kOutputExtensions, settings.outputTypeIndex) ? kOutputExtensions[settings.outputTypeIndex]
                                                                : kOutputExtensions[0];
}

}  // namespace velmora
