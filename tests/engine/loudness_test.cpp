// Phone loudness ("-loudness"): quiet, loud and clipped, speech-with-effects, speech-with-tones,
// pink-noise and chord sources come out at the target loudness with their true peak under the
// ceiling, measured on the decoded phone file with the meter the engine sets them by; silent sound is left alone, the trim is what is
// measured, and the statistics pass of two-pass mode hands its measurement to the real pass.
#include <gtest/gtest.h>
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/md5.h>
#include <libavutil/samplefmt.h>
}
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/engine_main.h"
#include "engine/plan/output_codecs.h"
#include "engine/transcode/loudness_meter.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/sound_clip.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

constexpr int kRate = 44100;
constexpr double kTarget = -16;

double LoudnessOf(const std::vector<float>& mono)
{
    LoudnessMeter meter(1, kRate, false);
    meter.Add(mono.data(), mono.size());
    return meter.Integrated();
}

std::vector<float> Scaled(std::vector<float> sound, double gainDb)
{
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20));
    for (float& v : sound)
        v = std::clamp(v * gain, -1.0f, 1.0f);  // what does not fit is clipped, as in a loud recording
    return sound;
}

// The gain that brings the sound (clipped where it overflows) to `lufs`.
std::vector<float> AtLoudness(const std::vector<float>& sound, double lufs)
{
    double low = -60, high = 60;
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (LoudnessOf(Scaled(sound, middle)) < lufs ? low : high) = middle;
    }
    return Scaled(sound, low);
}

// Speech at -26 LUFS with a loud bang (rumbling noise, peaks near full scale) every four seconds.
std::vector<float> SpeechWithEffects(double seconds)
{
    std::vector<float> sound = AtLoudness(test::speechLikeSound(kRate, seconds, 3), -26);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const float smooth = std::exp(-2.0f * static_cast<float>(M_PI) * 800.0f / kRate);
    float low1 = 0, low2 = 0;
    std::vector<float> bangs(sound.size());
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double inCycle = std::fmod(t, 4.0) - 2.0;
        low1 = smooth * low1 + (1 - smooth) * noise(random);
        low2 = smooth * low2 + (1 - smooth) * low1;
        bangs[i] = inCycle >= 0 && inCycle < 0.5 ? static_cast<float>(std::exp(-6 * inCycle)) * low2 : 0.0f;
    }
    float peak = 0;
    for (float v : bangs)
        peak = std::max(peak, std::fabs(v));
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = std::clamp(sound[i] + 0.95f * bangs[i] / peak, -1.0f, 1.0f);
    return sound;
}

// Speech at -24 LUFS with a loud pure tone (a phone's ring, a test beep) every three seconds:
// the codec's decoded waveform overshoots a steady tone most.
std::vector<float> SpeechWithTones(double seconds)
{
    std::vector<float> sound = AtLoudness(test::speechLikeSound(kRate, seconds, 3), -24);
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double inCycle = std::fmod(t, 3.0);
        if (inCycle >= 1.0 && inCycle < 1.6)
            sound[i] = std::clamp(sound[i] * 0.3f + 0.9f * static_cast<float>(std::sin(2 * M_PI * 1000 * t)), -1.0f, 1.0f);
    }
    return sound;
}

// Pink noise (Paul Kellet's filter) low-passed at 3 kHz, as rain, applause or a crowd: the codec
// takes more loudness off noise-like sound than off speech.
std::vector<float> PinkNoise(double seconds, double lufs)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    std::vector<float> sound(static_cast<size_t>(seconds * kRate));
    float b0 = 0, b1 = 0, b2 = 0, low1 = 0, low2 = 0;
    const float smooth = std::exp(-2.0f * static_cast<float>(M_PI) * 3000.0f / kRate);
    for (float& v : sound) {
        const float w = white(random);
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        const float pink = (b0 + b1 + b2 + w * 0.1848f) * 0.2f;
        low1 = smooth * low1 + (1 - smooth) * pink;
        low2 = smooth * low2 + (1 - smooth) * low1;
        v = low2;
    }
    return AtLoudness(sound, lufs);
}

// Music-like sound: chords of three harmonic notes that change every half second, with a soft
// attack, at -20 LUFS.
std::vector<float> Chords(double seconds)
{
    const double roots[] = {220.0, 261.6, 196.0, 246.9};
    std::vector<float> sound(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int chord = static_cast<int>(t / 0.5) % 4;
        const double inChord = std::fmod(t, 0.5);
        const double envelope = std::min(1.0, inChord / 0.02) * std::exp(-2 * inChord);
        double v = 0;
        for (const double ratio : {1.0, 1.26, 1.5})
            for (int h = 1; h <= 4; ++h)
                v += std::sin(2 * M_PI * roots[chord] * ratio * h * t) / (h * h);
        sound[i] = static_cast<float>(0.2 * envelope * v);
    }
    return AtLoudness(sound, -20);
}

std::string WriteSource(const std::string& name, const std::vector<float>& mono)
{
    std::vector<float> stereo;
    stereo.reserve(mono.size() * 2);
    for (float v : mono)
        stereo.insert(stereo.end(), {v, v});
    const std::string path = test::TestFolder() + "/" + name + ".wav";
    EXPECT_EQ(test::writeSoundClip(path, kRate, 2, stereo), 0) << name;
    return path;
}

int Convert(const std::vector<std::string>& extra, const std::string& source, const std::string& output,
    LoudnessReport* report = nullptr)
{
    std::vector<std::string> args = {
        "velmora-engine", "-i", source, "-vn", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-y", output});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    EngineHost host;
    host.loudness = report;
    return EngineMain(static_cast<int>(argv.size()), argv.data(), host);
}

std::string Md5Of(const std::string& bytes)
{
    uint8_t digest[16];
    av_md5_sum(digest, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

struct Measured {
    double lufs = -1000, peak = -1000;
};

// The phone file's sound, decoded and measured at its own rate (mono).
Measured MeasureOutput(const std::string& path, int rate = 8000)
{
    LoudnessMeter meter(1, rate, true);
    test::DecodeEach(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame& f, double) {
        std::vector<float> mono(static_cast<size_t>(f.nb_samples));
        for (int i = 0; i < f.nb_samples; ++i)
            mono[static_cast<size_t>(i)] = f.format == AV_SAMPLE_FMT_FLT || f.format == AV_SAMPLE_FMT_FLTP
                ? reinterpret_cast<const float*>(f.data[0])[i]
                : reinterpret_cast<const int16_t*>(f.data[0])[i] / 32768.0f;
        meter.Add(mono.data(), mono.size());
    });
    return {meter.Integrated(), meter.TruePeakDb()};
}

struct LoudnessCase {
    const char* name;
    std::vector<float> (*make)();
    double sourceLufs;     // what the source measures
    const char* plainMd5;  // of its conversion without "-loudness", by the engine before it had it
};
void PrintTo(const LoudnessCase& c, std::ostream* out) { *out << c.name; }

class PhoneLoudness : public testing::TestWithParam<LoudnessCase> {};

TEST_P(PhoneLoudness, ReachesTheTargetUnderTheCeiling)
{
    const LoudnessCase& c = GetParam();
    const std::vector<float> sound = c.make();
    ASSERT_NEAR(LoudnessOf(sound), c.sourceLufs, 0.5);
    const std::string source = WriteSource(std::string("loudness_") + c.name, sound);
    const std::string output = test::TestFolder() + "/loudness_" + c.name + ".3gp";

    LoudnessReport report;
    ASSERT_EQ(Convert({"-loudness", "-16"}, source, output, &report), kEngineDone);
    EXPECT_TRUE(report.measured);
    EXPECT_FALSE(report.left_as_is);
    // Measured on the sound as the phone gets it: the voice band holds nearly all of it.
    EXPECT_NEAR(report.source_lufs, c.sourceLufs, 1.5);

    const Measured out = MeasureOutput(output);
    EXPECT_NEAR(out.lufs, kTarget, 1.0) << c.name;
    EXPECT_LE(out.peak, -1.0) << c.name;

    // Without the option the file is the one the engine wrote before the option existed.
    const std::string plain = test::TestFolder() + "/loudness_" + c.name + "_plain.3gp";
    ASSERT_EQ(Convert({}, source, plain), kEngineDone);
    EXPECT_EQ(Md5Of(test::FileBytes(plain)), c.plainMd5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, PhoneLoudness,
    testing::Values(LoudnessCase{"quiet", [] { return AtLoudness(test::speechLikeSound(kRate, 20), -35); }, -35,
                        "351875e6cec8582db6d897b67462c5eb"},
        LoudnessCase{"loud_clipped", [] { return AtLoudness(test::speechLikeSound(kRate, 20, 2), -8); }, -8,
            "4f475bda0ff71833432486afd75552d8"},
        LoudnessCase{"speech_and_effects", [] { return SpeechWithEffects(20); }, LoudnessOf(SpeechWithEffects(20)),
            "aa7fbfa62d3693f3f6971dafd1cf4eee"}),
    [](const testing::TestParamInfo<LoudnessCase>& param) { return std::string(param.param.name); });

// What the phone plays: the codec's decoder gives back another waveform than the one it was
// given, louder at its peaks and, for noise-like sound, quieter overall. Checked on the decoded
// file, for sound unlike speech too.
struct DecodedCase {
    const char* name;
    std::vector<float> (*make)();
};

class PhoneLoudnessAfterTheCodec : public testing::TestWithParam<DecodedCase> {};

TEST_P(PhoneLoudnessAfterTheCodec, ReachesTheTargetUnderTheCeilingOnceDecoded)
{
    const DecodedCase& c = GetParam();
    const std::string source = WriteSource(std::string("decoded_") + c.name, c.make());
    const std::string output = test::TestFolder() + "/decoded_" + c.name + ".3gp";
    LoudnessReport report;
    ASSERT_EQ(Convert({"-loudness", "-16"}, source, output, &report), kEngineDone);
    ASSERT_TRUE(report.measured);
    const Measured out = MeasureOutput(output);
    EXPECT_NEAR(out.lufs, kTarget, 1.0) << c.name;
    EXPECT_LE(out.peak, -1.0) << c.name;
}

// Every sound codec of the table: its encoder's sample format (AMR's 16-bit, AAC's float) is
// shaped and measured as it is encoded.
class PhoneLoudnessEverySoundCodec : public testing::TestWithParam<SoundCodecRow> {};

TEST_P(PhoneLoudnessEverySoundCodec, ReachesTheTargetUnderTheCeilingOnceDecoded)
{
    const SoundCodecRow& codec = GetParam();
    const std::string source = WriteSource("codec_speech_and_effects", SpeechWithEffects(15));
    const std::string output = test::TestFolder() + "/codec_" + codec.key + ".3gp";
    const int rate = codec.id == SoundCodecId::AacLc ? 22050 : codec.sampleRates.front();
    const std::string kbps = std::to_string(codec.id == SoundCodecId::AacLc ? 32 : codec.kbps.front());
    std::vector<std::string> args = {"velmora-engine", "-i", source, "-vn", "-acodec", codec.key, "-ar",
        std::to_string(rate), "-ac", "1", "-ab", kbps, "-loudness", "-16", "-y", output};
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    LoudnessReport report;
    EngineHost host;
    host.loudness = &report;
    testing::internal::CaptureStderr();
    const int result = EngineMain(static_cast<int>(argv.size()), argv.data(), host);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, kEngineDone) << log;
    ASSERT_TRUE(report.measured) << log;
    EXPECT_EQ(log.find("Loudness not set"), std::string::npos) << log;
    const Measured out = MeasureOutput(output, rate);
    EXPECT_NEAR(out.lufs, kTarget, 1.0) << log;
    EXPECT_LE(out.peak, -1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, PhoneLoudnessEverySoundCodec, testing::ValuesIn(SoundCodecs()),
    [](const testing::TestParamInfo<SoundCodecRow>& param) { return std::string(param.param.key); });

INSTANTIATE_TEST_SUITE_P(Sources, PhoneLoudnessAfterTheCodec,
    testing::Values(DecodedCase{"speech_and_tones", [] { return SpeechWithTones(15); }},
        DecodedCase{"quiet_pink_noise", [] { return PinkNoise(15, -32); }},
        DecodedCase{"loud_pink_noise", [] { return PinkNoise(15, -10); }},
        DecodedCase{"chords", [] { return Chords(15); }}),
    [](const testing::TestParamInfo<DecodedCase>& param) { return std::string(param.param.name); });

TEST(PhoneLoudnessRuns, SilenceIsLeftAsItIsAndTheTrimIsWhatIsMeasured)
{
    const std::string folder = test::TestFolder();
    LoudnessReport report;
    const std::string silent = WriteSource("loudness_silent", std::vector<float>(kRate * 3, 0.0f));
    ASSERT_EQ(Convert({"-loudness", "-16"}, silent, folder + "/loudness_silent.3gp", &report), kEngineDone);
    EXPECT_TRUE(report.measured);
    EXPECT_TRUE(report.left_as_is);
    EXPECT_EQ(report.gain_db, 0);

    // Quiet for 10 s, then loud: a trim to the loud part measures the loud part.
    std::vector<float> sound = AtLoudness(test::speechLikeSound(kRate, 10, 4), -40);
    const std::vector<float> loud = AtLoudness(test::speechLikeSound(kRate, 10, 5), -14);
    sound.insert(sound.end(), loud.begin(), loud.end());
    const std::string halves = WriteSource("loudness_halves", sound);
    report = LoudnessReport();
    ASSERT_EQ(
        Convert({"-ss", "10.5", "-loudness", "-16"}, halves, folder + "/loudness_trimmed.3gp", &report), kEngineDone);
    EXPECT_NEAR(report.source_lufs, -14, 1.5);
    const Measured out = MeasureOutput(folder + "/loudness_trimmed.3gp");
    EXPECT_NEAR(out.lufs, kTarget, 1.0);
}

TEST(PhoneLoudnessRuns, TheStatisticsPassHandsItsMeasurementToTheRealPass)
{
    const std::string folder = test::TestFolder();
    const std::string source = WriteSource("loudness_two_pass", AtLoudness(test::speechLikeSound(kRate, 8, 6), -30));
    const std::string prefix = folder + "/loudness_pass";
    LoudnessReport first, second;
    ASSERT_EQ(Convert({"-pass", "1", "-passlogfile", prefix, "-loudness", "-16"}, source,
                  folder + "/loudness_pass1.3gp", &first),
        kEngineDone);
    bool planKept = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        planKept |= entry.path().filename().string().rfind("loudness_pass-", 0) == 0 &&
            entry.path().string().find("-loudness.log") != std::string::npos;
    EXPECT_TRUE(planKept);
    // The real pass takes it up: the same figures, and the file at the target.
    ASSERT_EQ(Convert({"-pass", "2", "-passlogfile", prefix, "-loudness", "-16"}, source,
                  folder + "/loudness_pass2.3gp", &second),
        kEngineDone);
    EXPECT_NEAR(second.gain_db, first.gain_db, 1e-5);
    EXPECT_NEAR(MeasureOutput(folder + "/loudness_pass2.3gp").lufs, kTarget, 1.0);
}

}  // namespace
}  // namespace velmora
