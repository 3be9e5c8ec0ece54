/*
 * Carries decoded sound to the encoder in stages that share the state in `ist` and `ost.sound`.
 * DecodedToS16 leaves a block in `ist.samples`; EmitAudio trims, pads or stretches a block against
 * the input clock, resamples it if needed and passes it, through the loudness shaper if there is
 * one, into the queue that EncodeQueuedSound empties. PrepareAudioOutput has to run first, because
 * EmitAudio uses the queue without checking it. `output_position` plus what the queue and the
 * shaper hold is where the next sample will land, and the timestamp correction rests on that sum.
 */
#include "engine/transcode/audio_path.h"

#include "engine/transcode/early_end.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/encoder_output.h"
#include "engine/conversion.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {

constexpr int kLargestSilence = 131072;  // bytes of silence inserted before one block at most

// Planar 16-bit with a single channel has the same bytes as interleaved, so it counts too.
bool isS16Interleaved(const AVCodecContext* enc)
{
    return enc->sample_fmt == AV_SAMPLE_FMT_S16 ||
        (enc->sample_fmt == AV_SAMPLE_FMT_S16P && enc->ch_layout.nb_channels == 1);
}

// Whether samples of the input (16-bit interleaved, inRate, inChannels) need the resampler to
// reach the encoder.
bool needsResampler(const AVCodecContext* enc, int inRate, int inChannels, int audioSyncMethod)
{
    // A sync method above 1 forces a resampler even when the formats match, because EmitAudio
    // corrects drift through swr_set_compensation, which needs one.
    return inRate != enc->sample_rate || inChannels != enc->ch_layout.nb_channels || audioSyncMethod > 1 ||
        !isS16Interleaved(enc);
}

// Builds the resampler from the `seen_` rate and channels, so these must be current before the
// call. On failure the output is left without a resampler.
bool createResampler(OutputStreamState& ost, const InputStreamState& ist)
{
    ost.sound.audio_resampler.reset();
    AVChannelLayout inLayout{};
    // The decoded layout is used only while its channel count agrees with the seen one; otherwise
    // the default layout for that count stands in, such as stereo for 2.
    if (ist.samples_layout.layout.nb_channels == ist.seen_channels)
        av_channel_layout_copy(&inLayout, &ist.samples_layout.layout);
    else
        av_channel_layout_default(&inLayout, ist.seen_channels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &ost.enc->ch_layout, ost.enc->sample_fmt, ost.enc->sample_rate, &inLayout,
        AV_SAMPLE_FMT_S16, ist.seen_sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    ost.sound.audio_resampler.reset(swr);
    // Channels folded down keep the level they have in 16-bit sound (the resampler lets float
    // sound grow by 3 dB where it would clip integers): a phone file's sound is as loud in every
    // codec, and as loud as its loudness was measured.
    if (rc >= 0)
        av_opt_set_double(swr, "rematrix_maxval", 1.0, 0);
    // swr_init builds the mixing matrix, so the option above has to be set before it. After a
    // failed allocation the first test keeps swr_init from being called.
    if (rc < 0 || swr_init(swr) < 0) {
        ost.sound.audio_resampler.reset();
        return false;
    }
    return true;
}

// Decides resampling against the input's current rate and channels; false when a needed
// resampler cannot be made.
bool decideResampling(const EngineOptions& o, OutputStreamState& ost, const InputStreamState& ist)
{
    ost.sound.audio_resample = needsResampler(ost.enc, ist.seen_sample_rate, ist.seen_channels, o.audio_sync_method);
    ost.sound.audio_resampler.reset();
    return !ost.sound.audio_resample || createResampler(ost, ist);
}

// Makes `frame` ready to take `samples` samples in the encoder's format. A reused frame is not
// compared with the encoder's format, so one FramePtr must serve one encoder only.
bool ensureAudioFrame(FramePtr& frame, const AVCodecContext* enc, int samples)
{
    // An encoder may still hold a reference to the last frame's buffer; the writable test keeps
    // its samples from being overwritten. Room is judged by `nb_samples`, so a frame cut to 500
    // samples is replaced when 1000 are asked for.
    if (frame && frame->nb_samples >= samples && av_frame_is_writable(frame.get())) {
        frame->nb_samples = samples;
        return true;
    }
    frame.reset(av_frame_alloc());
    if (!frame)
        return false;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0)
        return false;
    frame->nb_samples = std::max(samples, 1);
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        frame.reset();
        return false;
    }
    frame->nb_samples = samples;
    return true;
}

bool isFloat(AVSampleFormat format) { return format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP; }

// Queues samples in the encoder's format for it, through the loudness shaper when there is one.
// The shaper works on 16-bit interleaved frames, the sound as it was decoded; float sound (AAC's)
// crosses to it and back.
void queueShaped(OutputStreamState& ost)
{
    // Counts here are per channel: 2048 values of stereo are 1024 frames, the unit the queue works
    // in.
    const int channels = std::max(1, ost.enc->ch_layout.nb_channels);
    const int frames = static_cast<int>(ost.sound.shaped.size()) / channels;
    if (!isFloat(ost.enc->sample_fmt)) {
        void* shaped[1] = {ost.sound.shaped.data()};
        av_audio_fifo_write(ost.sound.sample_fifo.get(), shaped, frames);
        return;
    }
    const bool planar = ost.enc->sample_fmt == AV_SAMPLE_FMT_FLTP;
    std::vector<float>& floats = ost.sound.shaped_float;
    floats.resize(ost.sound.shaped.size());
    // With 2 channels and 3 frames, the first sample of the second channel goes to index 3 when
    // planar (1 * 3 + 0) and to index 1 when interleaved (0 * 2 + 1).
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            floats[static_cast<size_t>(planar ? c * frames + f : f * channels + c)] =
                ost.sound.shaped[static_cast<size_t>(f * channels + c)] / 32768.0f;
    std::vector<void*> planes(static_cast<size_t>(planar ? channels : 1));
    for (size_t c = 0; c < planes.size(); ++c)
        planes[c] = floats.data() + c * static_cast<size_t>(frames);
    av_audio_fifo_write(ost.sound.sample_fifo.get(), planes.data(), frames);
}

// `planes` must already be in the encoder's sample format and `frames` counts samples per channel.
// With a shaper, fewer frames may reach the queue than came in, as it can hold some back.
void queueSamples(OutputStreamState& ost, uint8_t* const* planes, int frames)
{
    if (!ost.sound.loudness) {
        av_audio_fifo_write(
            ost.sound.sample_fifo.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(planes)), frames);
        return;
    }
    const int16_t* in = reinterpret_cast<const int16_t*>(planes[0]);
    if (isFloat(ost.enc->sample_fmt)) {
        const int channels = std::max(1, ost.enc->ch_layout.nb_channels);
        const bool planar = ost.enc->sample_fmt == AV_SAMPLE_FMT_FLTP;
        std::vector<int16_t>& interleaved = ost.sound.shaper_input;
        interleaved.resize(static_cast<size_t>(frames * channels));
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) {
                // The factor mirrors the division in queueShaped, so 0.5 becomes 16384 and returns
                // as 0.5. Full scale 1.0 gives 32768, one too many for 16 bits, and is clamped to
                // 32767.
                const float v = reinterpret_cast<const float*>(planes[planar ? c : 0])[planar ? f : f * channels + c];
                interleaved[static_cast<size_t>(f * channels + c)] =
                    static_cast<int16_t>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L));
            }
        in = interleaved.data();
    }
    // queueShaped queues everything in this buffer, so it has to start empty for each block.
    ost.sound.shaped.clear();
    ost.sound.loudness->Process(in, frames, ost.sound.shaped);
    queueShaped(ost);
}

}  // namespace

void EncodeQueuedSound(TranscodeRun& run, OutputStreamState& ost)
{
    const EngineOptions& o = run.conv.options;
    AVCodecContext* enc = ost.enc;
    AVAudioFifo* fifo = ost.sound.sample_fifo.get();
    // Encoders without a fixed frame size get whatever is queued as one frame. For the others, a
    // remainder shorter than a frame stays queued until a later call.
    const bool fixedFrames = enc->frame_size > 1 && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    // The recording time is in microseconds and rounds up to a whole sample: 1000010 at 48000 Hz
    // is 48000.48, so the limit is 48001.
    const int64_t recordingLimit = o.recording_time > 0
        ? av_rescale_rnd(o.recording_time, enc->sample_rate, AV_TIME_BASE, AV_ROUND_UP)
        : INT64_MAX;
    const SoundBound pictures = SoundBoundOf(run, ost);
    const int64_t limit = std::min(recordingLimit, pictures.samples);
    for (;;) {
        const int queued = av_audio_fifo_size(fifo);
        const int take = fixedFrames ? enc->frame_size : queued;
        if (take <= 0 || queued < take)
            return;
        // The first timestamp comes from the output position, which can be negative when EmitAudio
        // has subtracted the queued samples from an early input time. From then on timestamps
        // advance only by the samples taken.
        if (ost.sound.next_audio_pts == AV_NOPTS_VALUE)
            ost.sound.next_audio_pts = std::max<int64_t>(0, ost.output_position);
        // Only the start of a frame is tested, so the last one may run past the limit: with a
        // limit of 48000 and frames of 1024, the frame at 47104 is still encoded and ends at
        // 48128.
        if (ost.sound.next_audio_pts >= limit) {
            // Past the recording time or the last picture: what is queued is not wanted. Short
            // of pictures that may still come, it waits for them.
            if (limit == recordingLimit || pictures.settled)
                av_audio_fifo_drain(fifo, queued);
            // Sound left waiting here is tried again by the next EmitAudio or by
            // ReleaseWaitingSound.
            return;
        }
        if (!ensureAudioFrame(ost.sound.audio_frame, enc, take))
            return;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(ost.sound.audio_frame->data), take) < take)
            return;
        ost.sound.audio_frame->pts = ost.sound.next_audio_pts;
        // Both counters move whatever EncodeFrame returns below, so later sound keeps its place in
        // time.
        ost.sound.next_audio_pts += take;
        ost.output_position += take;
        if (EncodesOnItsOwnThread(run, ost)) {
            // The frame goes with the job; the next one is a fresh frame.
            ost.encoder_fed = true;
            SubmitSamples(run, ost, std::move(ost.sound.audio_frame));
        } else {
            // One thread: the stage's encoding inline, its packets written at once.
            std::vector<PacketPtr> packets;
            if (EncodeFrame(ost, ost.sound.audio_frame.get(), packets)) {
                ost.encoder_fed = true;
                WriteTakenPackets(run, ost, packets);
            }
        }
    }
}

bool PrepareAudioOutput(const EngineOptions& o, OutputStreamState& ost, InputStreamState& ist)
{
    AVCodecContext* enc = ost.enc;
    ost.sound.sample_fifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 4096));
    if (!ost.sound.sample_fifo)
        return false;
    const AVCodecParameters* par = ist.stream->codecpar;
    // The first output prepared for an input seeds these from the stream's parameters; further
    // outputs of the same input, or values already seen, leave them alone.
    if (ist.seen_sample_rate == 0) {
        ist.seen_sample_rate = par->sample_rate;
        ist.seen_channels = par->ch_layout.nb_channels;
        av_channel_layout_uninit(&ist.samples_layout.layout);
        av_channel_layout_copy(&ist.samples_layout.layout, &par->ch_layout);
    }
    // With the seen values still unset, the first real rate and channel count differ from them, so
    // CheckAudioChange makes the decision.
    if (ist.seen_sample_rate <= 0 || ist.seen_channels <= 0)
        return true;  // not known before decoding: decided when the first samples arrive
    return decideResampling(o, ost, ist);
}

int DecodedToS16(InputStreamState& ist, const AVFrame* frame)
{
    const int channels = frame->ch_layout.nb_channels;
    // An empty frame yields 0 bytes, which EmitAudio ignores.
    if (channels <= 0 || frame->nb_samples <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(frame->nb_samples) * channels * 2;
    if (ist.samples.size() < bytes)
        ist.samples.resize(std::max<size_t>(bytes, kLargestSilence));
    // createResampler reads this layout as its input side, so it follows the frames. A layout of
    // unspecified order is replaced by the default one for its channel count.
    if (ist.samples_layout.layout.nb_channels != channels ||
        av_channel_layout_compare(&ist.samples_layout.layout, &frame->ch_layout) != 0) {
        av_channel_layout_uninit(&ist.samples_layout.layout);
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&ist.samples_layout.layout, channels);
        else
            av_channel_layout_copy(&ist.samples_layout.layout, &frame->ch_layout);
    }
    const auto format = static_cast<AVSampleFormat>(frame->format);
    if (format == AV_SAMPLE_FMT_S16 || (format == AV_SAMPLE_FMT_S16P && channels == 1)) {
        std::memcpy(ist.samples.data(), frame->data[0], bytes);
        return static_cast<int>(bytes);
    }
    // The converter is kept between frames and rebuilt when format, rate or channel count changes.
    // Both sides have the same layout, so it changes the sample format without mixing channels.
    if (!ist.to_s16 || ist.to_s16_format != frame->format || ist.to_s16_rate != frame->sample_rate ||
        ist.to_s16_channels != channels) {
        SwrContext* swr = nullptr;
        ist.to_s16.reset();
        if (swr_alloc_set_opts2(&swr, &ist.samples_layout.layout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                &ist.samples_layout.layout, format, frame->sample_rate, 0, nullptr) < 0) {
            swr_free(&swr);
            return -1;
        }
        ist.to_s16.reset(swr);
        if (swr_init(swr) < 0) {
            ist.to_s16.reset();
            return -1;
        }
        ist.to_s16_format = frame->format;
        ist.to_s16_rate = frame->sample_rate;
        ist.to_s16_channels = channels;
    }
    uint8_t* out = ist.samples.data();
    // Input and output rates are equal, so the output needs no more room than `nb_samples`.
    // `extended_data` reaches all planes of planar sound, where `data` stops at 8.
    const int got = swr_convert(ist.to_s16.get(), &out, frame->nb_samples,
        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    return got < 0 ? -1 : got * channels * 2;
}

bool CheckAudioChange(TranscodeRun& run, InputStreamState& ist, int inputIndex, int sampleRate, int channels)
{
    if (sampleRate == ist.seen_sample_rate && channels == ist.seen_channels)
        return true;
    // Stored before the loop because decideResampling compares each encoder with these values.
    ist.seen_sample_rate = sampleRate;
    ist.seen_channels = channels;
    for (OutputStreamState& ost : run.outputs) {
        if (ost.source_no != inputIndex)
            continue;
        // A copied stream has no encoder to adapt to, so its stream parameters take on the new
        // rate and channels instead.
        if (!ost.needs_encoding) {
            ost.stream->codecpar->sample_rate = sampleRate;
            av_channel_layout_uninit(&ost.stream->codecpar->ch_layout);
            av_channel_layout_default(&ost.stream->codecpar->ch_layout, channels);
            continue;
        }
        if (!decideResampling(run.conv.options, ost, ist)) {
            run.conv.log.Log(nullptr, kLogError, "Can't resample.  Aborting.\n");
            return false;
        }
    }
    run.conv.log.Log(nullptr, kLogInfo, "\nChanged audio rate : sample_rate:%d  channels:%d\n", sampleRate, channels);
    return true;
}

void ApplyVolume(int16_t* samples, size_t count, int volume)
{
    if (volume == 100)
        return;
    for (size_t i = 0; i < count; ++i) {
        // The product is formed in int, so it can pass the 16-bit range before the clamp: 30000 at
        // volume 150 gives 45000, stored as 32767.
        const int v = samples[i] * volume / 100;
        samples[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

void EmitAudio(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const uint8_t* data, int size)
{
    const EngineOptions& o = run.conv.options;
    AVCodecContext* enc = ost.enc;
    const int inChannels = ist.seen_channels;
    const int inRate = ist.seen_sample_rate;
    const int encRate = enc->sample_rate;
    if (inChannels <= 0 || inRate <= 0 || size <= 0)
        return;
    // What the loudness shaper holds is on its way to the queue.
    const int queued =
        av_audio_fifo_size(ost.sound.sample_fifo.get()) + (ost.sound.loudness ? ost.sound.loudness->Held() : 0);

    // 1. Keep the samples in step with the input timestamps.
    if (o.audio_sync_method) {
        // Positive when the sound is behind the input clock. At input time 2.0 and 48000 Hz, with
        // 94000 samples out and 1000 queued, it is 96000 - 94000 - 1000 = 1000 samples.
        // Differences up to 50 are left alone.
        const double delta = ost.input_time * encRate - static_cast<double>(ost.output_position) - queued;
        if (std::fabs(delta) > 50) {
            if (ist.at_resync_point) {
                // Converts encoder samples to input bytes, truncated to whole sample frames so the
                // channels stay aligned: 1000 at 48000 Hz is 918 at 44100 Hz, or 3672 bytes in
                // stereo.
                int64_t byteDelta = static_cast<int64_t>(delta * inRate / encRate) * inChannels * 2;
                if (byteDelta < 0) {
                    const int drop = static_cast<int>(std::min<int64_t>(-byteDelta, size));
                    data += drop;
                    size -= drop;
                    if (o.verbose > 2)
                        run.conv.log.Log(nullptr, kLogInfo, "discarding %d audio samples\n", static_cast<int>(-delta));
                    // When the whole block was dropped, the resync point stays set, so the next
                    // block goes on discarding.
                    if (size <= 0)
                        return;
                    ist.at_resync_point = false;
                } else {
                    if (byteDelta + size <= kLargestSilence) {
                        ist.at_resync_point = false;
                    } else {
                        // Silence and block together are kept to the limit, cut to whole sample
                        // frames. The resync point stays set, so the next block can fill more of
                        // the gap.
                        byteDelta = std::max(0, kLargestSilence - size);
                        byteDelta -= byteDelta % (inChannels * 2);
                    }
                    const size_t total = static_cast<size_t>(byteDelta) + static_cast<size_t>(size);
                    if (run.conv.silence.size() < total)
                        run.conv.silence.resize(total);
                    std::memset(run.conv.silence.data(), 0, static_cast<size_t>(byteDelta));
                    std::memmove(run.conv.silence.data() + byteDelta, data, static_cast<size_t>(size));
                    data = run.conv.silence.data();
                    size = static_cast<int>(total);
                    if (o.verbose > 2)
                        run.conv.log.Log(nullptr, kLogInfo, "adding %d audio samples of silence\n", static_cast<int>(delta));
                }
            } else if (o.audio_sync_method > 1 && ost.sound.audio_resampler) {
                // Away from a resync point the drift is spread out instead of cut: with a sync
                // method of 1000, a delta of 1500 is limited to 1000 samples, spread over one
                // second of output.
                const int compensation = std::clamp(static_cast<int>(delta), -o.audio_sync_method, o.audio_sync_method);
                if (o.verbose > 2)
                    run.conv.log.Log(nullptr, kLogInfo, "compensating audio timestamp drift:%f compensation:%d in:%d\n", delta,
                        compensation, encRate);
                swr_set_compensation(ost.sound.audio_resampler.get(), compensation, encRate);
            }
        }
    } else {
        // Without sync the position simply follows the input time, less the samples not yet
        // encoded.
        ost.output_position = std::lround(static_cast<float>(ost.input_time * encRate)) - queued;
    }

    // 2. Resample into the encoder's rate, channels and format, and queue.
    const int inSamples = size / (inChannels * 2);
    if (ost.sound.audio_resample) {
        if (!ost.sound.audio_resampler)
            return;
        // An upper bound that includes samples the resampler has buffered, so one convert call has
        // room for all its output.
        const int capacity = swr_get_out_samples(ost.sound.audio_resampler.get(), inSamples);
        if (capacity <= 0 || !ensureAudioFrame(ost.sound.resampled, enc, capacity))
            return;
        const int got =
            swr_convert(ost.sound.audio_resampler.get(), ost.sound.resampled->data, capacity, &data, inSamples);
        if (got > 0)
            queueSamples(ost, ost.sound.resampled->data, got);
    } else {
        uint8_t* planes[1] = {const_cast<uint8_t*>(data)};
        queueSamples(ost, planes, inSamples);
    }

    // 3. Whole encoder frames out of the queue.
    EncodeQueuedSound(run, ost);
}

// Matches the two cases queueSamples can handle; it would read any other format as 16-bit
// interleaved.
bool ShaperTakesSoundOf(const AVCodecContext* enc) { return isS16Interleaved(enc) || isFloat(enc->sample_fmt); }

// Goes through EncodeQueuedSound, so the recording and picture limits also hold for this last
// sound.
void FinishShapedAudio(TranscodeRun& run, OutputStreamState& ost)
{
    if (!ost.sound.loudness || !ost.sound.sample_fifo)
        return;
    ost.sound.shaped.clear();
    ost.sound.loudness->Finish(ost.sound.shaped);
    queueShaped(ost);
    EncodeQueuedSound(run, ost);
}

}  // namespace velmora
