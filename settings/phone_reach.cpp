#include "settings/phone_reach.h"

#include "engine/frame_size_rules.h"
#include "engine/phone_level.h"
#include "settings/output_settings.h"
#include "settings/output_tables.h"

namespace velmora {

QString phoneReachText(const OutputSettings& settings)
{
    const bool mpeg4 = settings.videoCodecIndex == kCodecMpeg4;
    // The size the conversion will really use.
    const FrameSize size = LegalFrameSize(settings.frameWidth, settings.frameHeight, mpeg4);
    const PhoneLevel level = LowestPhoneLevel(mpeg4 ? PhoneCodec::Mpeg4 : PhoneCodec::H263, size.width, size.height,
        settings.frameRate, static_cast<int64_t>(settings.videoBitrate) * 1000);
    return QString::fromStdString(PhoneReach(level));
}

}  // namespace velmora
