#include "engine/phone/phone_labelling.h"

#include "engine/conversion.h"

#include <cstdio>

#include "engine/transcode/output_file.h"
#include "engine/phone/phone_label.h"
#include "engine/transcode/transcode_state.h"

namespace velmora {
namespace {

// The level the written stream really meets: the one it was held to, or, where it went beyond
// (a level-0 picture with a wide motion range, an encoder without a buffer that overshot), the
// next one up that takes it. found is false when no level does.
PhoneLevel LevelMet(const OutputStreamState& ost)
{
    const VideoRateMeter& meter = ost.rate_meter;
    const AVCodecContext* c = ost.enc;
    PhoneLevel level = ost.setup->level;
    while (level.found) {
        if (ost.beyond_level_zero)
            level = WithoutLevelZeroRestrictions(level);
        if (meter.AverageBitRate() <= level.maxBitRate && meter.FitsBuffer(level.maxBitRate, level.bufferBits))
            return level;
        level = LowestPhoneLevel(level.codec, c->width, c->height, av_q2d(c->framerate), level.maxBitRate + 1);
    }
    return level;
}

}  // namespace

bool LabelPhoneFiles(TranscodeRun& run)
{
    for (const OutputStreamState& ost : run.outputs) {
        if (!ost.setup || !ost.setup->level.found || !ost.enc || ost.rate_meter.Empty())
            continue;
        const OutputFileDetails& details = OutputDetails(run.conv, ost.file_no);
        if (details.staged_path.empty())
            continue;
        PhoneLabel label;
        label.level = LevelMet(ost);
        if (!label.level.found) {
            std::fprintf(stderr, "%s: the video is beyond every phone level; its label is left as written\n",
                details.name.c_str());
            continue;
        }
        if (label.level.number != ost.setup->level.number)
            std::fprintf(stderr, "%s: the video needs level %s (held to %s)\n", details.name.c_str(),
                label.level.name, ost.setup->level.name);
        label.avgBitRate = ost.rate_meter.AverageBitRate();
        label.maxBitRate = ost.rate_meter.PeakBitRate();
        const int rc = WritePhoneLabel(details.staged_path, label);
        if (rc < 0) {
            ReportWriteError(run.conv, ost.file_no, rc);
            return false;
        }
    }
    return true;
}

}  // namespace velmora
