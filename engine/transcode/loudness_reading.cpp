/*
 * Decodes the requested range of one audio stream, resamples it to 16 bits and meters it, then
 * searches for the gain that brings the shaped sound to the target. SoundSink gathers three things
 * in one pass: the whole-range measurement, a loudness value per gating block and a temporary copy
 * of the samples. The block values give a quick first gain through the shaper's static curve; the
 * copy then lets the real shaper be run at a few gains to correct it. The sink must be finished
 * before its results are read.
 */
#include "engine/transcode/loudness_reading.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/av_handles.h"
#include "base/file_handle.h"
#include "engine/transcode/local_input.h"
#include "engine/transcode/loudness_meter.h"
#include "engine/transcode/loudness_shaper.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace velmora {

namespace {

// The meter's gating blocks are 400 ms long and start every 100 ms.
constexpr double kBlockStepSeconds = 0.1;

// The integrated loudness the blocks give after the shaper's gain and compression, by the
// meter's own gating: absolute at -70 LUFS, relative 10 LU under the mean of what passes.
double shapedLoudness(const std::vector<float>& blocks, double gainDb, const LoudnessShaperCurve& curve)
{
    // The absolute gate looks at the block as it was in the source, the relative one at its shaped
    // level, so a high gain cannot lift near-silence into the mean.
    auto mean = [&](double gate) {
        double energy = 0;
        size_t count = 0;
        for (float block : blocks) {
            const double level = curve.Apply(block + gainDb);
            if (block > kSilentLufs && level > gate) {
                // Levels are averaged as energy, not as decibels: -20 and -30 give 0.0055, which
                // is -22.6 and not -25.
                energy += std::pow(10.0, level / 10);
                ++count;
            }
        }
        return count ? 10 * std::log10(energy / static_cast<double>(count)) : -1000.0;
    };
    // The first mean only finds where the relative gate lies. With shaped levels of -20, -20 and
    // -50 it is about -21.8, so the gate falls at -31.8, the quiet block drops out and the result
    // is -20.
    const double ungated = mean(-1000);
    return ungated <= -1000 ? ungated : mean(ungated - 10);
}

// The gain whose shaped loudness meets the target (the curve only ever lowers the level, so
// the loudness grows with the gain).
double gainForTarget(const std::vector<float>& blocks, double target, const LoudnessShaperCurve& curve)
{
    // The search runs from -60 to +60 dB, wider than the gain allowed, so that a source needing
    // too much shows up as a result above the limit. Without any usable block every trial stays
    // under the target and the result ends near +60, which MeasureLoudness leaves as it is.
    double low = -kLargestLoudnessGainDb - 30, high = kLargestLoudnessGainDb + 30;
    for (int i = 0; i < 50; ++i) {
        const double middle = (low + high) / 2;
        (shapedLoudness(blocks, middle, curve) < target ? low : high) = middle;
    }
    return (low + high) / 2;
}

// What the reading owns, released together. The resampler stays null until the first frame shows
// the decoded format.
struct SoundReader {
    InputFilePtr file;
    CodecContextPtr decoder;
    std::unique_ptr<SwrContext, SwrFree> resampler;
    int stream = -1;
};

bool openReader(const LoudnessReadRequest& r, SoundReader& reader, std::string& whyNot)
{
    reader.file = OpenLocalInput(r.url);
    if (!reader.file) {
        whyNot = "the source cannot be read again";
        return false;
    }
    AVFormatContext* ic = reader.file.get();
    // The caller's parameters spare the analysis of the file. The index is checked after it, since
    // the analysis can add streams in formats that announce them late.
    if ((!r.parameters && avformat_find_stream_info(ic, nullptr) < 0) || r.stream_index < 0 ||
        r.stream_index >= static_cast<int>(ic->nb_streams)) {
        whyNot = "the source's sound cannot be found again";
        return false;
    }
    reader.stream = r.stream_index;
    // Packets of the other streams are dropped by the demuxer, so their data does not pass through
    // the loop.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = static_cast<int>(i) == reader.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodecParameters* par = r.parameters ? r.parameters : ic->streams[reader.stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    reader.decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!reader.decoder || avcodec_parameters_to_context(reader.decoder.get(), par) < 0 ||
        avcodec_open2(reader.decoder.get(), codec, nullptr) < 0) {
        whyNot = "the source's sound cannot be decoded";
        return false;
    }
    if (r.start_us > 0) {
        // The request counts from the file's start, the seek in the file's own timestamps: 10 s
        // into a file that starts at 1.4 s is 11400000. The seek lands at or before that point,
        // and MeasureLoudness trims what comes too early by the frames' timestamps, also when the
        // seek fails.
        const int64_t target = r.start_us + (ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0);
        av_seek_frame(ic, -1, target, AVSEEK_FLAG_BACKWARD);
    }
    return true;
}

// Sound turned into the encoder's rate and channels, 16 bits, as the conversion's resampler
// gives it.
class SoundSink {
public:
    explicit SoundSink(const LoudnessReadRequest& r)
        : m_request(r), m_meter(r.channels, r.rate, true),
          m_blockFrames(std::max(1, static_cast<int>(r.rate * kBlockStepSeconds))), m_copy(std::tmpfile())
    {}

    bool Take(SoundReader& reader, const AVFrame* frame, int skip, int take)
    {
        if (!reader.resampler && !makeResampler(reader, frame))
            return false;
        const uint8_t* const* in = const_cast<const uint8_t* const*>(frame->extended_data);
        std::vector<const uint8_t*> planes;
        // The start is cut by moving copies of the plane pointers; the frame itself stays as it
        // is. Planar sound has one pointer per channel, packed sound a single one whose step
        // covers all channels: skipping 100 frames of packed 16-bit stereo moves it 400 bytes.
        if (skip > 0) {
            const int planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
            const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format)) *
                (planar ? 1 : frame->ch_layout.nb_channels);
            for (int p = 0; p < (planar ? frame->ch_layout.nb_channels : 1); ++p)
                planes.push_back(frame->extended_data[p] + static_cast<ptrdiff_t>(skip) * bytes);
            in = planes.data();
        }
        convert(reader, in, take);
        return true;
    }
    void Finish(SoundReader& reader)
    {
        // A null input makes the resampler give out the samples it still holds. It does not exist
        // when no frame was taken.
        if (reader.resampler)
            convert(reader, nullptr, 0);
    }

    const LoudnessMeter& meter() const { return m_meter; }
    const std::vector<float>& blocks() const { return m_blocks; }
    // The sound as read, for trial runs of the shaper; null when it could not be kept.
    std::FILE* copy() const { return m_copyFailed ? nullptr : m_copy.get(); }

private:
    bool makeResampler(SoundReader& reader, const AVFrame* frame)
    {
        AVChannelLayout out;
        av_channel_layout_default(&out, m_request.channels);
        SwrContext* made = nullptr;
        const int rc = swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_S16, m_request.rate,
            const_cast<AVChannelLayout*>(&frame->ch_layout), static_cast<AVSampleFormat>(frame->format),
            frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out);
        // Handed over before the result is checked, so a context that fails to initialise is still
        // freed.
        reader.resampler.reset(made);
        return rc >= 0 && swr_init(made) >= 0;
    }

    void convert(SoundReader& reader, const uint8_t* const* in, int frames)
    {
        // An upper bound that includes samples held from earlier calls; the number really written
        // comes back from swr_convert.
        const int room = swr_get_out_samples(reader.resampler.get(), frames);
        if (room <= 0)
            return;
        m_buffer.resize(static_cast<size_t>(room * m_request.channels));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_buffer.data())};
        const int got = swr_convert(reader.resampler.get(), out, room, const_cast<const uint8_t**>(in), frames);
        // One short write makes the copy useless for trials, and the flag stays set. Metering goes
        // on, and MeasureLoudness then keeps the gain guessed from the curve.
        if (got > 0 &&
            (!m_copy ||
                std::fwrite(m_buffer.data(), sizeof(int16_t) * m_request.channels, static_cast<size_t>(got),
                    m_copy.get()) != static_cast<size_t>(got)))
            m_copyFailed = true;
        for (int done = 0; done < got;) {
            // Fed in steps of the gating blocks, so each block's loudness can be read.
            const int step = std::min(got - done, m_blockFrames - m_inBlock);
            m_meter.Add(m_buffer.data() + static_cast<size_t>(done * m_request.channels), static_cast<size_t>(step));
            done += step;
            m_inBlock += step;
            if (m_inBlock == m_blockFrames) {
                m_inBlock = 0;
                // The momentary loudness covers 400 ms, so the first three steps have no full
                // window yet. From the fourth on each step gives one block, overlapping the one
                // before by 300 ms.
                if (++m_steps >= 4)
                    m_blocks.push_back(static_cast<float>(momentary()));
            }
        }
    }

    double momentary()
    {
        // Silence and a failed reading both become -1000, which shapedLoudness leaves out of its
        // means.
        double lufs = -1000;
        return ebur128_loudness_momentary(m_meter.State(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs) ? lufs
                                                                                                            : -1000;
    }

    // Held by reference: the request must outlive the sink.
    const LoudnessReadRequest& m_request;
    LoudnessMeter m_meter;
    std::vector<int16_t> m_buffer;
    std::vector<float> m_blocks;  // the loudness of every gating block, in order
    int m_blockFrames;
    int m_inBlock = 0;
    int m_steps = 0;
    FilePtr m_copy;  // the sound in the encoder's rate and channels, kept off the memory
    bool m_copyFailed = false;
};

// The loudness the shaper gives the kept sound at that gain, measured as the output will be.
double trialLoudness(std::FILE* sound, const LoudnessReadRequest& r, double gainDb)
{
    // Both are made anew for each trial, as their filters and envelopes carry state from the sound
    // before.
    LoudnessShaper shaper(r.rate, r.channels, gainDb, r.target_lufs, r.ceiling_dbtp);
    LoudnessMeter meter(r.channels, r.rate, false);
    // The copy was last written to or read to its end; the stream also needs repositioning between
    // writing and reading.
    std::rewind(sound);
    std::vector<int16_t> in(static_cast<size_t>(4096 * r.channels)), out;
    for (;;) {
        const size_t got = std::fread(in.data(), sizeof(int16_t) * r.channels, 4096, sound);
        out.clear();
        // At the end of the copy Finish pushes out the frames the shaper's look-ahead still holds,
        // and these are metered before the result is returned.
        if (got > 0)
            shaper.Process(in.data(), static_cast<int>(got), out);
        else
            shaper.Finish(out);
        meter.Add(out.data(), out.size() / static_cast<size_t>(r.channels));
        if (got == 0)
            return meter.Integrated();
    }
}

// From the curve's guess, a few trial runs of the real shaper: its limiter takes more off a
// peaky sound than any curve tells.
double refineGain(std::FILE* sound, const LoudnessReadRequest& r, double guess)
{
    // Counts the two runs before the loop as well, so the loop adds at most two. Each run goes
    // through the whole copy.
    constexpr int kTrials = 4;
    constexpr double kCloseEnough = 0.1;  // LU
    double gainA = guess, loudA = trialLoudness(sound, r, gainA);
    if (std::fabs(loudA - r.target_lufs) <= kCloseEnough)
        return gainA;
    // The first correction takes 1 dB of gain for 1 LU of loudness; compression and limiting
    // usually give less, which the next steps make up for.
    double gainB = gainA + (r.target_lufs - loudA), loudB = trialLoudness(sound, r, gainB);
    for (int i = 2; i < kTrials && std::fabs(loudB - r.target_lufs) > kCloseEnough; ++i) {
        // A secant step through the last two trials. For a target of -16, gains of 8 and 9.5 that
        // gave -17.5 and -16.6 have a slope of 0.6, so the next gain is 10.5. The clamp keeps a
        // flat or odd slope from throwing the gain more than ten times the remaining difference.
        const double slope = std::fabs(loudB - loudA) > 1e-6 ? (loudB - loudA) / (gainB - gainA) : 1.0;
        const double next = gainB + (r.target_lufs - loudB) / std::clamp(slope, 0.1, 1.0);
        gainA = gainB;
        loudA = loudB;
        gainB = next;
        loudB = trialLoudness(sound, r, gainB);
    }
    return std::fabs(loudB - r.target_lufs) <= std::fabs(loudA - r.target_lufs) ? gainB : gainA;
}

}  // namespace

LoudnessPlan MeasureLoudness(const LoudnessReadRequest& r)
{
    LoudnessPlan plan;
    SoundReader reader;
    if (!openReader(r, reader, plan.why_not))
        return plan;
    AVFormatContext* ic = reader.file.get();
    const AVStream* st = ic->streams[reader.stream];
    const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const int64_t end = r.length_us > 0 ? r.start_us + r.length_us : INT64_MAX;

    SoundSink sink(r);
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    bool ended = false;
    bool input = true;
    while (!ended && packet && frame) {
        if (input) {
            const int rc = av_read_frame(ic, packet.get());
            if (rc < 0) {
                input = false;
                // A null packet puts the decoder into draining: the frames it held back come out,
                // then its end-of-file code ends the loop.
                avcodec_send_packet(reader.decoder.get(), nullptr);
            } else {
                if (packet->stream_index == reader.stream)
                    avcodec_send_packet(reader.decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        for (;;) {
            const int rc = avcodec_receive_frame(reader.decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN))
                break;
            if (rc < 0) {
                ended = true;
                break;
            }
            // A frame without a timestamp is taken to sit at the start of the range, so none of it
            // is skipped.
            const int64_t ts = frame->best_effort_timestamp;
            const int rate = frame->sample_rate > 0 ? frame->sample_rate : 1;
            // Where the frame sits in the source's own time, and what of it is in the range.
            const int64_t at =
                ts == AV_NOPTS_VALUE ? r.start_us : av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q) - fileStart;
            // At 48000 Hz, a frame of 1024 samples at 9.99 s in a range from 10 s has 10000 µs too
            // many: 480 samples are skipped and at most 544 taken. A frame wholly before the range
            // is skipped whole, and one past its end gets a take of zero or less; neither reaches
            // the sink.
            const int64_t skipUs = std::max<int64_t>(0, r.start_us - at);
            const int skip = static_cast<int>(std::min<int64_t>(frame->nb_samples, skipUs * rate / AV_TIME_BASE));
            const int64_t leftUs = end == INT64_MAX ? INT64_MAX : end - at;
            const int take = static_cast<int>(std::min<int64_t>(
                frame->nb_samples - skip, leftUs == INT64_MAX ? INT64_MAX : leftUs * rate / AV_TIME_BASE - skip));
            if (take > 0 && !sink.Take(reader, frame.get(), skip, take))
                ended = true;
            // The range ends inside this frame, so no more packets are read. Only the outer loop
            // tests the flag; frames already decoded still run through this one.
            if (leftUs != INT64_MAX && leftUs * rate / AV_TIME_BASE <= frame->nb_samples)
                ended = true;
            av_frame_unref(frame.get());
        }
    }
    sink.Finish(reader);

    plan.measured = true;
    plan.source_lufs = sink.meter().Integrated();
    plan.source_peak_dbtp = sink.meter().TruePeakDb();
    double gain = gainForTarget(sink.blocks(), r.target_lufs, LoudnessShaperCurve(r.target_lufs));
    // Also the way out for a range that gave no sound at all: it counts as measured, with a level
    // of -1000.
    if (plan.source_lufs <= kSilentLufs || gain > kLargestLoudnessGainDb) {
        plan.left_as_is = true;
        return plan;
    }
    // The trials may climb past the limit, so a refined gain is capped rather than turned down.
    if (std::FILE* sound = sink.copy())
        gain = std::min(refineGain(sound, r, gain), kLargestLoudnessGainDb);
    plan.gain_db = gain;
    return plan;
}

}  // namespace velmora
