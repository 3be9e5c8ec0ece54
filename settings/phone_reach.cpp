/*
 * Puts the decoder level a file needs into a translated sentence about the phones that play it.
 * The overload for settings works out the size that will be encoded, gets the level from
 * LowestPhoneLevel and passes it to the overload for levels. That one is a chain of early returns,
 * so each test relies on the earlier ones having failed.
 */
#include "settings/phone_reach.h"

#include <QCoreApplication>

#include "engine/plan/frame_size_rules.h"
#include "settings/output_settings.h"
#include "settings/output_tables.h"
#include "settings/sound_choice.h"
#include "engine/plan/output_codecs.h"

namespace velmora {

QString phoneReachText(const PhoneLevel& level)
{
    const QString name = QString::fromLatin1(level.name);
    // Comes before the codec tests, so that a level not found gets the same answer for every
    // codec.
    if (!level.found)
        return QCoreApplication::translate("velmora::PhoneReach", "Beyond every phone level: only computers play it");
    if (level.codec == PhoneCodec::H263) {
        // Has to precede the number tests: a version 2 level numbered 10 or 45 would otherwise get
        // the wider promise made for the plain levels.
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
    if (level.codec == PhoneCodec::H264) {
        // 3GPP Release 6 asks its phones for Baseline level 1b at least.
        if (PhoneLevelRank(level) <= 1)
            return QCoreApplication::translate(
                "velmora::PhoneReach", "H.264 Baseline level %1: plays on every phone that plays H.264")
                .arg(name);
        // Only levels ranked above 1 get this far. Number 13 still gets this text, 20 the next
        // one.
        if (level.number <= 13)
            return QCoreApplication::translate(
                "velmora::PhoneReach", "H.264 Baseline level %1: plays on most phones sold since about 2007")
                .arg(name);
        return QCoreApplication::translate(
            "velmora::PhoneReach", "H.264 Baseline level %1: plays on smartphones and 4G feature phones")
            .arg(name);
    }
    // H.263 and H.264 have returned by now, so what is left is worded as MPEG-4.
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
    // An index that is neither H.264 nor MPEG-4 counts as H.263, as it does in videoCodecName.
    const PhoneCodec codec = settings.videoCodecIndex == kCodecH264 ? PhoneCodec::H264
        : settings.videoCodecIndex == kCodecMpeg4                  ? PhoneCodec::Mpeg4
                                                                   : PhoneCodec::H263;
    // The size the conversion will really use.
    const FrameSize size = LegalFrameSize(settings.frameWidth, settings.frameHeight, codec != PhoneCodec::H263);
    // The bitrate goes from kbit/s to bit/s, 118 becoming 118000. It is widened before the
    // multiplication because an int would overflow above 2147483 kbit/s.
    const QString video = phoneReachText(LowestPhoneLevel(
        codec, size.width, size.height, settings.frameRate, static_cast<int64_t>(settings.videoBitrate) * 1000));
    if (settings.soundCodecIndex == 0)
        return video;
    const SoundCodecRow& sound = soundCodecOf(settings);
    // The three strings go in with one arg call, which fills all places in a single pass, so a
    // percent sign inside one of them is not taken for a place marker.
    return QCoreApplication::translate("velmora::PhoneReach", "%1; the sound, %2, %3")
        .arg(video, QString::fromLatin1(sound.label),
            QCoreApplication::translate("velmora::PhoneReach", sound.phones));
}

}  // namespace velmora
