/*
 * Turns output settings into one translated sentence about which phones can play the result. The
 * settings overload works out the codec and frame size, has LowestPhoneLevel find the level, and
 * passes it to the level overload, which picks the sentence. That overload returns at the first
 * match, so its special cases must stay ahead of the general ones.
 */
#include "settings/phone_reach.h"

#include <QCoreApplication>

#include "engine/plan/frame_size_rules.h"
#include "settings/output_settings.h"
#include "settings/output_tables.h"

namespace velmora {

QString phoneReachText(const PhoneLevel& level)
{
    const QString name = QString::fromLatin1(level.name);
    if (!level.found)
        return QCoreApplication::translate("velmora::PhoneReach", "Beyond every phone level: only computers play it");
    if (level.codec == PhoneCodec::H263) {
        // Tested before the level numbers, so a version 2 level never gets the level 10 or 45
        // sentence.
        if (level.version2)
            return QCoreApplication::translate(
                "velmora::PhoneReach", "H.263 version 2, level %1: only phones that list it; MPEG-4 plays on more")
                .arg(name);
        if (level.number == 10)
            return QCoreApplication::translate("velmora::PhoneReach", "H.263 level 10: plays on every 3GPP phone");
        if (level.number == 45)
            return QCoreApplication::translate("velmora::PhoneReach", "H.263 level 45: plays on most 3GPP phones");
        return QCoreApplication::translate("velmora::PhoneReach", "H.263 level %1: only phones that list it").arg(name);
    }
    if (level.restricted)
        return QCoreApplication::translate(
            "velmora::PhoneReach", "MPEG-4 level %1: plays on every phone that plays MPEG-4")
            .arg(name);
    if (level.indication == 0x01)
        return QCoreApplication::translate(
            "velmora::PhoneReach", "MPEG-4 level 1: plays on most phones that play MPEG-4");
    return QCoreApplication::translate("velmora::PhoneReach", "MPEG-4 level %1: only phones that list it").arg(name);
}

QString phoneReachText(const OutputSettings& settings)
{
    const bool mpeg4 = settings.videoCodecIndex == kCodecMpeg4;
    // The size the conversion will really use.
    const FrameSize size = LegalFrameSize(settings.frameWidth, settings.frameHeight, mpeg4);
    // The bitrate is in kbit/s, so 118 becomes 118000. The cast comes before the multiplication
    // because an int product would overflow above 2147483 kbit/s.
    return phoneReachText(LowestPhoneLevel(mpeg4 ? PhoneCodec::Mpeg4 : PhoneCodec::H263, size.width, size.height,
        settings.frameRate, static_cast<int64_t>(settings.videoBitrate) * 1000));
}

}  // namespace velmora
