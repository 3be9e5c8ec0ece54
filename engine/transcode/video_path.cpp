#include "engine/transcode/video_path.h"

#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/encoder_output.h"
#include "engine/transcode/picture_stages.h"
#include "engine/conversion.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora {

namespace {

int64_t floorHalf(int64_t x) { return x >= 0 ? x / 2 : -((-x + 1) / 2); }

// The last output picture whose middle lies before `until` (µs on the output's timeline): at or
// before it when `tieToEarlier`, which a microsecond of slack gives to timestamps rounded to µs.
int64_t lastSlotBefore(const AVRational rate, int64_t until, bool tieToEarlier)
{
    // Picture k's middle is (2k + 1) / (2 rate); it lies before `until` while 2k + 1 < 2 rate until.
    const int64_t perSecond = int64_t{rate.den} * AV_TIME_BASE;
    if (tieToEarlier) {
        const int64_t twice = av_rescale_rnd(until + 1, 2 * int64_t{rate.num}, perSecond, AV_ROUND_DOWN);
        return floorHalf(twice - 1);
    }
    const int64_t twice = av_rescale_rnd(until, 2 * int64_t{rate.num}, perSecond, AV_ROUND_UP);
    return floorHalf(twice - 2);
}

int64_t microseconds(double seconds) { return std::llround(seconds * AV_TIME_BASE); }

int encodeCopies(TranscodeRun& run, OutputStreamState& ost, const AVFrame* picture, float sourceQuality, int64_t n);

// Gives the held picture every output picture up to `until`; counts it as dropped when it gets
// none and as repeated for each one after its first.
int emitHeld(TranscodeRun& run, OutputStreamState& ost, int64_t until, bool tieToEarlier)
{
    const int64_t n = lastSlotBefore(ost.enc->framerate, until, tieToEarlier) - ost.output_position + 1;
    if (n <= 0) {
        ++run.conv.drop_count;
        if (run.conv.options.verbose > 2)
            run.conv.log.Log(nullptr, kLogInfo, "*** drop!\n");
        return 0;
    }
    if (n > 1) {
        run.conv.dup_count += static_cast<int>(std::min<int64_t>(n - 1, INT_MAX - run.conv.dup_count));
        if (run.conv.options.verbose > 2)
            run.conv.log.Log(nullptr, kLogInfo, "*** %d dup!\n", static_cast<int>(std::min<int64_t>(n - 1, INT_MAX)));
    }
    return encodeCopies(run, ost, ost.video.held_picture.get(), ost.video.held_quality, n);
}

}  // namespace

int EmitVideoFrame(TranscodeRun& run, OutputStreamState& ost, const InputStreamState& ist, const AVFrame* picture)
{
    if (!run.conv.options.video_sync_method) {
        const AVRational rate = ost.enc->framerate;
        ost.output_position = std::lround(static_cast<float>(ost.input_time * rate.num / rate.den));
        return encodeCopies(run, ost, picture, ist.quality, 1);
    }
    int size = 0;
    if (ost.video.held_picture && ost.video.held_picture->buf[0])
        size = emitHeld(run, ost, microseconds(ost.input_time), true);
    if (!ost.video.held_picture)
        ost.video.held_picture.reset(av_frame_alloc());
    if (!ost.video.held_picture)
        return size;
    av_frame_unref(ost.video.held_picture.get());
    if (av_frame_ref(ost.video.held_picture.get(), picture) < 0)
        return size;
    ost.video.held_quality = ist.quality;
    return size;
}

int FinishVideoFrames(TranscodeRun& run, OutputStreamState& ost, double endTime)
{
    if (!ost.video.held_picture || !ost.video.held_picture->buf[0])
        return 0;
    const int size = emitHeld(run, ost, microseconds(endTime), false);
    av_frame_unref(ost.video.held_picture.get());
    return size;
}

namespace {

// How many of `n` copies the frame limit, the recording time and the size limit let through: no
// picture may start at or after the recording time.
int64_t copiesAllowed(const TranscodeRun& run, const OutputStreamState& ost, int64_t n)
{
    const EngineOptions& o = run.conv.options;
    if (run.size_limit_reached)
        return 0;  // what the decoders still held when the file reached its size stays out
    const AVRational rate = ost.enc->framerate;
    n = std::min<int64_t>(n, static_cast<int64_t>(o.max_frames_video) - ost.frames_out);
    if (o.recording_time > 0) {
        // Pictures with output_position / rate < recording time.
        const int64_t limit =
            av_rescale_rnd(o.recording_time, rate.num, static_cast<int64_t>(rate.den) * AV_TIME_BASE, AV_ROUND_UP);
        n = std::min<int64_t>(n, limit - ost.output_position);
    }
    return n;
}

// From the output's clock to the subtitles' (µs): back through the input's offset and the trim to
// the source's own timestamps; a subtitle file beside the video counts from the video's start.
int64_t subtitleClockShift(const TranscodeRun& run, const OutputStreamState& ost)
{
    if (!ost.video.subtitles)
        return 0;
    const int file = run.inputs[static_cast<size_t>(ost.source_no)].file_no;
    const InputFileState& state = run.files[static_cast<size_t>(file)];
    return state.decoded_start - InputOffset(run, file) - (ost.video.subtitles_from_file ? state.ts_base : 0);
}

// One-thread runs: the stages inline, each copy's packets written as the encoder gives them.
int sendCopies(TranscodeRun& run, OutputStreamState& ost, AVFrame* out, int64_t n)
{
    const int64_t clockShift = subtitleClockShift(run, ost);
    int lastSize = 0;
    std::vector<PacketPtr> packets;
    for (int64_t k = 0; k < n; ++k) {
        FramePtr drawn;
        AVFrame* picture = PictureForSlot(ost, out, ost.output_position, clockShift, drawn);
        ++ost.output_position;
        ++ost.frames_out;
        packets.clear();
        if (!EncodeFrame(ost, picture, packets))
            continue;
        ost.encoder_fed = true;
        const int size = WriteTakenPackets(run, ost, packets);
        if (size > 0)
            lastSize = size;
    }
    return lastSize;
}

int encodeCopies(TranscodeRun& run, OutputStreamState& ost, const AVFrame* picture, float sourceQuality, int64_t n)
{
    n = copiesAllowed(run, ost, n);
    if (n <= 0)
        return 0;
    if (EncodesOnItsOwnThread(run, ost)) {
        // The slots are the caller's to count; the pixels and the encoding the thread's.
        FramePtr source(av_frame_clone(picture));
        if (!source)
            return 0;
        SubmitPicture(run, ost,
            PictureJob{std::move(source), sourceQuality, ost.output_position, n, subtitleClockShift(run, ost)});
        ost.output_position += n;
        ost.frames_out += static_cast<int>(n);
        ost.encoder_fed = true;
        return 0;
    }
    FramePtr out = EncoderPicture(run.conv, ost, ost.video.picture, picture, sourceQuality);
    return out ? sendCopies(run, ost, out.get(), n) : 0;
}

}  // namespace

}  // namespace velmora
