/*
 * Works out how far a file's sound may run when a frame or size limit can stop its pictures before
 * their source ends. SoundBoundOf turns the video position into a sample count and tells whether
 * it is final; EncodeQueuedSound uses that to encode, hold or drop sound. ReleaseWaitingSound
 * tries the held sound again, and SoundShortOfPictures tells whether a final bound is still
 * unfilled. Nothing is stored here: each answer is computed from the run's current outputs.
 */
#include "engine/transcode/early_end.h"

#include <climits>

#include "engine/conversion.h"
#include "engine/transcode/audio_path.h"
#include "engine/transcode/loudness_shaper.h"

namespace velmora {

bool EndsTheSoundWithIt(const OutputStreamState& ost)
{
    return ost.needs_encoding && ost.enc && ost.enc->codec_type == AVMEDIA_TYPE_VIDEO && ost.enc->framerate.num > 0;
}

bool EncodesSound(const OutputStreamState& ost)
{
    return ost.needs_encoding && ost.enc && ost.enc->codec_type == AVMEDIA_TYPE_AUDIO && ost.sound.sample_fifo;
}

bool PicturesMayEndEarly(const EngineOptions& o) { return o.max_frames_video != INT_MAX || o.limit_filesize != 0; }

bool PictureLimitReached(const TranscodeRun& run, const OutputStreamState& video)
{
    return run.size_limit_reached || video.frames_out >= run.conv.options.max_frames_video;
}

SoundBound SoundBoundOf(const TranscodeRun& run, const OutputStreamState& sound)
{
    SoundBound bound;
    if (!PicturesMayEndEarly(run.conv.options) || !sound.enc)
        return bound;
    for (const OutputStreamState& video : run.outputs) {
        if (video.file_no != sound.file_no || !EndsTheSoundWithIt(video))
            continue;
        const bool reached = PictureLimitReached(run, video);
        if (video.input_ended && !reached)
            continue;  // the pictures ran to their source's end: the sound goes on as it is
        const AVRational rate = video.enc->framerate;
        // The position counts pictures at the encoder's frame rate: 100 at 30000/1001 with 48000
        // Hz sound is 160160 samples.
        const int64_t end = av_rescale_rnd(
            video.output_position, static_cast<int64_t>(sound.enc->sample_rate) * rate.den, rate.num, AV_ROUND_UP);
        // The earliest end wins; on a tie, a video that reached its limit makes the bound final.
        if (end < bound.samples || (end == bound.samples && reached)) {
            bound.samples = end;
            bound.settled = reached;
        }
    }
    return bound;
}

bool SoundShortOfPictures(const TranscodeRun& run, const OutputStreamState& sound)
{
    if (!EncodesSound(sound))
        return false;
    const SoundBound bound = SoundBoundOf(run, sound);
    if (!bound.settled)
        return false;
    const int64_t encoded = sound.sound.next_audio_pts == AV_NOPTS_VALUE ? 0 : sound.sound.next_audio_pts;
    const int64_t held =
        av_audio_fifo_size(sound.sound.sample_fifo.get()) + (sound.sound.loudness ? sound.sound.loudness->Held() : 0);
    // An encoder of fixed frames takes the last frame that starts before the end whole.
    int64_t wanted = bound.samples;
    // With nothing encoded, 160160 wanted samples and frames of 1024 round up to 157 frames, or
    // 160768 samples.
    const int frame = sound.enc->frame_size;
    if (frame > 1 && wanted > encoded)
        wanted = encoded + (wanted - encoded + frame - 1) / frame * frame;
    return encoded + held < wanted;
}

void ReleaseWaitingSound(TranscodeRun& run, const OutputStreamState& video)
{
    if (!PicturesMayEndEarly(run.conv.options))
        return;
    for (OutputStreamState& sound : run.outputs)
        if (sound.file_no == video.file_no && EncodesSound(sound))
            EncodeQueuedSound(run, sound);
}

}  // namespace velmora
