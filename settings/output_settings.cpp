#include "settings/output_settings.h"

#include "settings/output_tables.h"

#include <QDir>

namespace velmora {

QString defaultOutputFolder() { return QDir::homePath() + QStringLiteral("/Velmora3GPFolder/"); }

const char* videoCodecName(const OutputSettings& settings)
{
    return inTable(kVideoCodecNames, settings.videoCodecIndex)
        ? kVideoCodecNames[settings.videoCodecIndex]
        : kVideoCodecNames[kCodecH263];
}

const char* outputExtension(const OutputSettings& settings)
{
    return inTable(kOutputExtensions, settings.outputTypeIndex)
        ? kOutputExtensions[settings.outputTypeIndex]
        : kOutputExtensions[0];
}

}  // namespace velmora
