/*
 * Gives the encoded audio streams of a run their loudness shaper. SetUpLoudness builds a request
 * from a stream's encoder and the input behind it, obtains a plan for it, reports the plan to the
 * host and builds the shaper from it. In two-pass mode the first pass stores its plan in a small
 * text file headed by a key made from the request; the second pass takes the numbers when the key
 * matches and measures again when it does not. A stream that cannot be shaped is logged and
 * skipped, and the run goes on.
 */
#include "engine/transcode/loudness_setup.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/file_handle.h"
#include "engine/conversion.h"
#include "engine/transcode/audio_path.h"
#include "base/c_locale_numbers.h"
#include "engine/transcode/loudness_meter.h"
#include "engine/transcode/loudness_reading.h"
#include "engine/transcode/transcode_state.h"

namespace velmora {

namespace {

// The statistics pass leaves its measurement beside its statistics; the real pass takes it up
// when it was made of the same range for the same target.
std::string planFileName(const EngineOptions& o, const OutputStreamState& ost)
{
    // Outside two-pass mode the name stays empty and is not opened: reading is tried only in pass
    // 2 and writing only in pass 1.
    if (o.do_pass == 0)
        return std::string();
    // Stream 1 without a log name of its own gives "ffmpeg2pass-1-loudness.log"; the index keeps
    // two sound streams of one run apart.
    return FormatC(
        "%s-%d-loudness.log", o.pass_logfilename.empty() ? "ffmpeg2pass" : o.pass_logfilename.c_str(), ost.index);
}

std::string planKey(const LoudnessReadRequest& r)
{
    return FormatC("%s|%d|%" PRId64 "|%" PRId64 "|%d|%d|%.3f", r.url.c_str(), r.stream_index, r.start_us, r.length_us,
        r.rate, r.channels, r.target_lufs);
}

void writePlan(const std::string& name, const LoudnessReadRequest& r, const LoudnessPlan& plan)
{
    FilePtr file(std::fopen(name.c_str(), "w"));
    if (!file)
        return;
    // The key takes the first line and the five numbers the second, in the order readPlan scans
    // them; change both together.
    std::fprintf(file.get(), "%s\n%s", planKey(r).c_str(),
        FormatC("%.6f %.6f %.6f %d %.6f\n", plan.source_lufs, plan.source_peak_dbtp, plan.gain_db,
            plan.left_as_is ? 1 : 0, plan.limit_dbtp)
            .c_str());
}

bool readPlan(const std::string& name, const LoudnessReadRequest& r, LoudnessPlan& plan)
{
    FilePtr file(std::fopen(name.c_str(), "r"));
    if (!file)
        return false;
    char line[4096];
    // fgets keeps the line's newline, so one is added to the key before comparing. A key too long
    // for the buffer comes back cut, does not match, and the sound is measured again.
    if (!std::fgets(line, sizeof line, file.get()) || planKey(r) + "\n" != line)
        return false;
    const ScopedCLocale numbers;
    int leftAsIs = 0;
    // A short or damaged second line may fill some of the fields, but the function then returns
    // false and the caller replaces the whole plan with a new measurement.
    if (std::fscanf(file.get(), "%lf %lf %lf %d %lf", &plan.source_lufs, &plan.source_peak_dbtp, &plan.gain_db,
            &leftAsIs, &plan.limit_dbtp) != 5)
        return false;
    plan.measured = true;
    plan.left_as_is = leftAsIs != 0;
    return true;
}

void report(TranscodeRun& run, const LoudnessPlan& plan)
{
    if (LoudnessReport* out = run.conv.host.loudness) {
        out->measured = true;
        out->source_lufs = plan.source_lufs;
        out->source_peak_dbtp = plan.source_peak_dbtp;
        out->gain_db = plan.left_as_is ? 0 : plan.gain_db;
        out->left_as_is = plan.left_as_is;
    }
}

}  // namespace

void SetUpLoudness(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    if (!o.loudness)
        return;
    for (OutputStreamState& ost : run.outputs) {
        // A copied stream has no encoder, and its packets are never decoded to samples that could
        // be shaped.
        if (!ost.needs_encoding || !ost.enc || ost.enc->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (!ShaperTakesSoundOf(ost.enc)) {
            run.conv.log.Log(nullptr, kLogInfo, "Loudness not set: the %s encoder takes %s sound\n",
                ost.enc->codec->name, av_get_sample_fmt_name(ost.enc->sample_fmt));
            continue;
        }
        const InputStreamState& ist = run.inputs[static_cast<size_t>(ost.source_no)];
        const InputFileState& file = run.files[static_cast<size_t>(ist.file_no)];
        LoudnessReadRequest request;
        request.url = file.context->url ? file.context->url : "";
        request.stream_index = ist.stream->index;
        request.parameters = ist.stream->codecpar;
        request.start_us = file.decoded_start;
        // Zero, the request's "to the end", also stands in for a recording time that is not
        // positive.
        request.length_us = o.recording_time > 0 ? o.recording_time : 0;
        request.rate = ost.enc->sample_rate;
        request.channels = ost.enc->ch_layout.nb_channels;
        request.target_lufs = o.loudness_target;
        request.ceiling_dbtp = -1;
        request.codec_id = static_cast<int>(ost.enc->codec_id);
        request.bit_rate = ost.enc->bit_rate;

        const std::string planFile = planFileName(o, ost);
        LoudnessPlan plan;
        const bool shared = o.do_pass == 2 && readPlan(planFile, request, plan);
        double seconds = 0;
        if (!shared) {
            const auto start = std::chrono::steady_clock::now();
            plan = MeasureLoudness(request);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (o.do_pass == 1 && plan.measured)
                writePlan(planFile, request, plan);
        }
        if (!plan.measured) {
            run.conv.log.Log(nullptr, kLogInfo, "Loudness not set: %s\n", plan.why_not.c_str());
            continue;
        }
        report(run, plan);
        if (plan.left_as_is) {
            // A level at or under kSilentLufs is no real measurement, so words are logged instead
            // of a number.
            const std::string level = plan.source_lufs <= kSilentLufs ? std::string("nothing above the meter's gate")
                                                                      : FormatC("%.1f LUFS", plan.source_lufs);
            run.conv.log.Log(nullptr, kLogInfo,
                "Loudness: the sound is silent or nearly (%s); it would need more than %+.0f dB, so it is left as "
                "it is\n",
                level.c_str(), kLargestLoudnessGainDb);
            continue;
        }
        const std::string how =
            shared ? std::string(" (measured by the statistics pass)") : FormatC(" (measured in %.3f s)", seconds);
        run.conv.log.Log(nullptr, kLogInfo,
            "Loudness: %.1f LUFS, true peak %.1f dBTP%s; %+.1f dB, compressed and limited to %.1f LUFS\n",
            plan.source_lufs, plan.source_peak_dbtp, how.c_str(), plan.gain_db, o.loudness_target);
        // The limiter gets the plan's ceiling, not the request's -1 dBTP: the plan's already
        // leaves room for what the codec adds to the peaks. Rate and channels must be those that
        // were measured.
        ost.sound.loudness = std::make_unique<LoudnessShaper>(
            request.rate, request.channels, plan.gain_db, request.target_lufs, plan.limit_dbtp);
    }
}

}  // namespace velmora
