#include "engine/transcode/phone_labelling.h"

#include "engine/conversion.h"

#include <cstdio>
#include <cstring>

#include "engine/transcode/output_file.h"
#include "engine/phone/phone_label.h"
#include "engine/transcode/transcode_state.h"

namespace velmora {
namespace {

// The level the written stream really meets: the lowest whose picture size and rate take the
// stream, going up while its rate or buffer does not fit (an encoder that overshot) or, for
// MPEG-4 levels 0 and 0b, while it uses what those levels forbid. The search starts below the
// level the stream was held to where the stream turned out smaller than planned (a still or
// simple source), but never at level 0 or 0b for a stream whose tools were not checked against
// them (one held to a higher level). found is false when no level takes the stream.
PhoneLevel LevelMet(const OutputStreamState& ost)
{
    const VideoRateMeter& meter = ost.label.rate_meter;
    const AVCodecContext* c = ost.enc;
    const PhoneLevel& held = ost.setup->level;
    const double rate = av_q2d(c->framerate);
    PhoneLevel level = LowestPhoneLevel(held.codec, c->width, c->height, rate, 0);
    if (level.restricted && !held.restricted)
        level = WithoutLevelZeroRestrictions(level);
    while (level.found) {
        if (level.restricted && ost.label.beyond_level_zero)
            level = WithoutLevelZeroRestrictions(level);
        if (meter.AverageBitRate() <= level.maxBitRate && meter.FitsBuffer(level.maxBitRate, level.bufferBits))
            return level;
        level = LowestPhoneLevel(level.codec, c->width, c->height, rate, level.maxBitRate + 1);
        if (level.restricted && !held.restricted)
            level = WithoutLevelZeroRestrictions(level);
    }
    return level;
}

}  // namespace

bool LabelPhoneFiles(TranscodeRun& run)
{
    for (const OutputStreamState& ost : run.outputs) {
        if (!ost.enc || ost.enc->codec_id != AV_CODEC_ID_AMR_WB)
            continue;
        const OutputFileDetails& details = OutputDetails(run.conv, ost.file_no);
        const char* format = run.output_files[static_cast<size_t>(ost.file_no)]->oformat->name;
        if (details.staged_path.empty() || (std::strcmp(format, "3gp") != 0 && std::strcmp(format, "3g2") != 0))
            continue;
        if (const int rc = WriteSoundLabel(details.staged_path); rc < 0) {
            ReportWriteError(run.conv, ost.file_no, rc);
            return false;
        }
    }
    for (const OutputStreamState& ost : run.outputs) {
        if (!ost.setup || !ost.setup->level.found || !ost.enc || ost.label.rate_meter.Empty())
            continue;
        const OutputFileDetails& details = OutputDetails(run.conv, ost.file_no);
        if (details.staged_path.empty())
            continue;
        PhoneLabel label;
        label.level = LevelMet(ost);
        if (!label.level.found) {
            run.conv.log.Log(nullptr, kLogInfo, "%s: the video is beyond every phone level; its label is left as written\n",
                details.name.c_str());
            continue;
        }
        if (PhoneLevelRank(label.level) > PhoneLevelRank(ost.setup->level))
            run.conv.log.Log(nullptr, kLogInfo, "%s: the video needs level %s (held to %s)\n", details.name.c_str(), label.level.name,
                ost.setup->level.name);
        label.avgBitRate = ost.label.rate_meter.AverageBitRate();
        label.maxBitRate = ost.label.rate_meter.PeakBitRate();
        const int rc = WritePhoneLabel(details.staged_path, label);
        if (rc < 0) {
            ReportWriteError(run.conv, ost.file_no, rc);
            return false;
        }
    }
    return true;
}

}  // namespace velmora
