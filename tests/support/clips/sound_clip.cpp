/*
 * Composes sound as float samples and writes such samples out as 16-bit PCM in a WAV file. The two
 * functions are independent: speechLikeSound returns one channel of samples scaled to peak 1,
 * which fits the range writeSoundClip takes, and a test may change or mix them in between. The
 * writer has no encoder; it packs the bytes itself and hands them to the muxer as packets.
 */
#include "tests/support/clips/sound_clip.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/av_handles.h"

namespace velmora::test {

int writeSoundClip(const std::string& path, int rate, int channels, const std::vector<float>& samples)
{
    AVFormatContext* made = nullptr;
    int rc = avformat_alloc_output_context2(&made, nullptr, "wav", path.c_str());
    // Owned before rc is looked at, so each early return below releases the context.
    OutputFilePtr out(made);
    if (rc < 0)
        return rc;
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    if (!st)
        return AVERROR(ENOMEM);
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    st->codecpar->sample_rate = rate;
    av_channel_layout_default(&st->codecpar->ch_layout, channels);
    st->codecpar->bits_per_coded_sample = 16;
    // One sample of all channels together: 4 bytes for stereo. No encoder fills these fields in,
    // so they are set by hand.
    st->codecpar->block_align = 2 * channels;
    st->codecpar->bit_rate = 16LL * rate * channels;
    st->time_base = AVRational{1, rate};
    if ((rc = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (rc = avformat_write_header(out.get(), nullptr)) < 0)
        return rc;
    // The samples are interleaved: 2000 values in stereo are 1000 frames. A leftover that does not
    // fill a frame is dropped, and channels must not be 0.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    for (size_t first = 0; first < frames; first += chunk) {
        const size_t count = std::min(chunk, frames - first);
        const PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), static_cast<int>(count * 2 * channels)) < 0)
            return AVERROR(ENOMEM);
        auto* bytes = packet->data;
        for (size_t i = 0; i < count * channels; ++i) {
            const float v = std::clamp(samples[first * channels + i], -1.0f, 1.0f);
            // Scaling by 32767 keeps +1 within 16 bits; -1 becomes -32767.
            const auto s = static_cast<int16_t>(std::lround(v * 32767));
            // WAV stores the low byte first; writing byte by byte gives that on any machine.
            bytes[2 * i] = static_cast<uint8_t>(s & 0xff);
            bytes[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xff);
        }
        packet->stream_index = st->index;
        // The muxer may change the stream's time base when the header is written, hence the
        // conversion from samples.
        packet->pts = packet->dts = av_rescale_q(static_cast<int64_t>(first), AVRational{1, rate}, st->time_base);
        packet->duration = av_rescale_q(static_cast<int64_t>(count), AVRational{1, rate}, st->time_base);
        if ((rc = av_interleaved_write_frame(out.get(), packet.get())) < 0)
            return rc;
    }
    return av_write_trailer(out.get());
}

std::vector<float> speechLikeSound(int rate, double seconds, uint32_t seed)
{
    // Voiced sound: the harmonics of a voice (pitch wandering from 100 to 180 Hz) under three
    // formants, in syllables at 5 a second, words of 1.2 s with 0.4 s pauses; a seed picks the
    // voice's pitch path.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wander(0.0, 2 * M_PI);
    const double pitchPhase = wander(random);
    // The vocal tract turns each harmonic its own way: the pulses of the voice are spread.
    double harmonicPhase[64];
    for (double& p : harmonicPhase)
        p = wander(random);
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames);
    const double formants[3][2] = {{500, 1.0}, {1500, 0.5}, {2500, 0.25}};  // centre, strength
    auto envelope = [&](double f) {
        double a = 0;
        // Each formant is a bell 200 Hz wide to half its strength: the first adds 1.0 at 500 Hz
        // and 0.5 at 700 Hz.
        for (const auto& formant : formants)
            a += formant[1] / (1 + std::pow((f - formant[0]) / 200, 2));
        return a;
    };
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = 140 + 40 * std::sin(2 * M_PI * 0.7 * t + pitchPhase);
        // The pitch changes from sample to sample, so the phase is summed up; computing it from t
        // and the current pitch would make it jump.
        phase += 2 * M_PI * pitch / rate;
        double v = 0;
        // Harmonics stop below 3400 Hz: at most 33 at 100 Hz, 18 at 180 Hz, so the 64 phases
        // suffice.
        for (int h = 1; pitch * h < 3400; ++h)
            v += envelope(pitch * h) * std::sin(h * phase + harmonicPhase[h % 64]);
        const double inWord = std::fmod(t, 1.6);
        // The squared sine is 0 at both ends of a 0.2 s syllable. A word holds six syllables and a
        // pause two, so words start and stop without a click.
        const double syllable = inWord < 1.2 ? std::pow(std::sin(M_PI * std::fmod(t * 5, 1.0)), 2) : 0.0;
        out[i] = static_cast<float>(v * syllable);
    }
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    // An empty or silent result has peak 0 and must not be divided by it.
    for (float& v : out)
        v = peak > 0 ? v / peak : 0;
    return out;
}

}  // namespace velmora::test
