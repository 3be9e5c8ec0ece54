/*
 * Asks the engine which output encoders are missing and folds them into one translated message, or
 * an empty text when none is missing.
 */
#include "app/startup_check.h"

#include <QCoreApplication>
#include <QStringList>

#include "engine/job/encoder_check.h"

namespace velmora {

QString missingEncoderMessage()
{
    const std::vector<OutputEncoder> missing = missingOutputEncoders();
    if (missing.empty())
        return {};
    QStringList names;
    for (const OutputEncoder& e : missing)
        names << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(e.label), QString::fromLatin1(e.encoderName));
    // Both values go in with one arg() call, so a percent sign inside a name is not taken for a
    // placeholder.
    return QCoreApplication::translate("velmora::StartupCheck",
        "The installed FFmpeg libraries have no encoder for:\n\n%1\n\n"
        "Files cannot be converted with these settings until the Debian package "
        "\"%2\" is installed (for example: sudo apt install %2).")
        .arg(names.join(QLatin1Char('\n')), QString::fromLatin1(encoderPackage()));
}

}  // namespace velmora
