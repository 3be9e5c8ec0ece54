#include "engine/job/conversion_job.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/c_locale_numbers.h"
#include "engine/engine_main.h"
#include "engine/plan/frame_size_rules.h"
#include "engine/plan/output_codecs.h"
#include "base/path_text.h"
#include "base/private_temp_folder.h"
#include "engine/transcode/input_file.h"

namespace velmora {

namespace {

constexpr const char* kTwoPassName = "vlm2pass";

}  // namespace

// ---- ArgumentList

ArgumentList::ArgumentList() = default;

ArgumentList::~ArgumentList() { Clear(); }

void ArgumentList::Append(const char* text)
{
    // A run adds at most 37 arguments; never write past the table.
    if (m_nCount >= kSlots)
        return;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    m_slots[m_nCount++] = copy;
}

void ArgumentList::Add(const char* option, const char* value)
{
    if (option != nullptr && option[0] != '\0')
        Append(option);
    if (value != nullptr && value[0] != '\0')
        Append(value);
}

void ArgumentList::AddArgument(const char* argument) { Append(argument != nullptr ? argument : ""); }

void ArgumentList::Clear()
{
    for (int i = 1; i < m_nCount; ++i) {
        delete[] m_slots[i];
        m_slots[i] = nullptr;
    }
    m_nCount = 1;
}

// ---- ConversionJobBase

ConversionJobBase::ConversionJobBase()
    : m_bUseSourceDirectly(false), m_szVideoCodec{}, m_szAudioCodec{}, m_nSampleRate(0), m_nWidth(0), m_nHeight(0), m_dFrameRate(0),
      m_nVideoBitrate(0), m_nAudioBitrate(0), m_nVolume(100), m_dStartTime(0), m_dEndTime(0), m_bFixAspect(false),
      m_bTwoPass(false), m_nChannels(0), m_dSourceDuration(0)
{}

ConversionJobBase::~ConversionJobBase() = default;

// ---- ConversionJob

ConversionJob::ConversionJob()
{
    m_host.stop = &m_stop;
    m_host.loudness = &m_loudness;
    m_nWidth = 320;
    m_nHeight = 240;
    m_dFrameRate = 29.97;
    m_nVideoBitrate = 768;
    m_nAudioBitrate = 64;
    m_nVolume = 100;
    m_nChannels = 2;
}

ConversionJob::~ConversionJob() = default;

bool ConversionJob::SetSourcePath(const char* path)
{
    m_strSourcePath = path != nullptr ? path : "";
    return path != nullptr;
}

void ConversionJob::SetOutputPath(const char* path) { m_strOutputPath = path != nullptr ? path : ""; }

void ConversionJob::SetFrameSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
}

void ConversionJob::SetVolume(int percent) { m_nVolume = percent; }

void ConversionJob::SetProgressCallback(ProgressCallback callback, void* context)
{
    m_host.progress = callback;
    m_host.progress_context = context;
}

void ConversionJob::SetMessagePump(MessagePump pump, void* context)
{
    m_host.pump = pump;
    m_host.pump_context = context;
}

void ConversionJob::SetDecoderThreads(int count) { m_host.decoder_threads = count > 0 ? count : 0; }

std::string ConversionJob::SourceScriptPath()
{
    const std::string folder = PrivateTempFolder();
    return folder.empty() ? std::string() : folder + SourceScriptFileName(m_slot.Number());
}

std::string ConversionJob::TwoPassLogPrefix()
{
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        return std::string();
    const int slot = m_slot.Number();
    return folder + kTwoPassName + (slot == 0 ? std::string() : "-" + std::to_string(slot));
}

std::string ConversionJob::WriteSourceScript()
{
    m_bUseSourceDirectly = false;
    const std::string scriptPath = SourceScriptPath();
    if (scriptPath.empty())
        m_bUseSourceDirectly = true;  // nowhere safe to put the script: name the source itself
    else
        WritePrivateFile(scriptPath, m_strSourcePath);  // a failure shows when the engine opens it

    // MPEG sources go to the engine by their own path.
    std::string lower = m_strSourcePath;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("mpeg") != std::string::npos || lower.find("mpg") != std::string::npos)
        m_bUseSourceDirectly = true;
    return scriptPath;
}

std::string ConversionJob::TitleFromSource() const
{
    // A name without an extension gives an empty title.
    return FileNameWithoutExtension(m_strSourcePath);
}

void ConversionJob::BuildArguments(
    const std::string& input, int pass, const std::string& passPrefix, const std::string& output)
{
    m_args.Clear();

    const VideoCodecRow& video = VideoCodecByKey(m_szVideoCodec);
    const std::string startText = FormatC("%.2f", m_dStartTime);

    m_args.Add("-ss", startText.c_str());
    m_args.Add("-i", input.c_str());
    if (pass != 0) {
        m_args.Add("-pass", pass == 1 ? "1" : "2");
        m_args.Add("-passlogfile", passPrefix.c_str());
    }
    // The title is always followed by exactly one argument, even an empty one, so that the
    // next option keeps its meaning.
    m_args.Add("-title", nullptr);
    m_args.AddArgument(TitleFromSource().c_str());
    m_args.Add("-bitexact", nullptr);
    if (m_bFixAspect)
        m_args.Add("-fixaspect", nullptr);
    // The video goes into the container the output's extension names (3gp/3g2 take MPEG-4 and
    // H.264 video with AMR audio; mp4 would refuse the AMR stream).
    m_args.Add("-vcodec", video.engineName);
    m_args.Add("-b", FormatC("%d", m_nVideoBitrate).c_str());
    if (m_nVideoBitrateTolerance > 0)
        m_args.Add("-bt", FormatC("%d", m_nVideoBitrateTolerance).c_str());
    // The encoders refuse odd sizes, and H.263 beyond its standard sizes wants multiples of 4.
    const FrameSize size = LegalFrameSize(m_nWidth, m_nHeight, !video.h263Sizes);
    m_args.Add("-s", FormatC("%dX%d", size.width, size.height).c_str());
    m_args.Add("-r", FormatC("%f", m_dFrameRate).c_str());
    m_args.Add("-vol", FormatC("%d", m_nVolume).c_str());
    m_args.Add("-acodec", SoundCodecByKey(m_szAudioCodec).key);
    m_args.Add("-ar", FormatC("%d", m_nSampleRate).c_str());
    m_args.Add("-ac", FormatC("%d", m_nChannels).c_str());
    m_args.Add("-ab", FormatC("%d", EngineAudioKbps(m_nAudioBitrate, m_nChannels, m_szAudioCodec)).c_str());
    m_args.Add("-ss", startText.c_str());
    // "-t" with 0.00 sets no limit.
    const bool toSourceEnd = m_dSourceDuration > 0 && m_dEndTime >= m_dSourceDuration;
    m_args.Add("-t", FormatC("%.2f", toSourceEnd ? 0.0 : m_dEndTime - m_dStartTime).c_str());
    if (m_bPhoneLoudness)
        m_args.Add("-loudness", FormatC("%.1f", kPhoneLoudnessLufs).c_str());
    // Both passes draw them: the statistics describe the pictures the real pass encodes.
    if (!m_strBurnSubtitles.empty())
        m_args.Add("-burnsubs", m_strBurnSubtitles.c_str());
    m_args.Add(output.c_str(), nullptr);
}

int ConversionJob::RunEngine() { return EngineMain(m_args.Count(), m_args.Slots(), m_host); }

std::string ConversionJob::FirstPassOutputPath()
{
    const std::string prefix = TwoPassLogPrefix();
    if (prefix.empty())
        return std::string();
    // The same container as the real output, so that both passes see the same streams.
    const size_t slash = m_strOutputPath.find_last_of("/\\");
    const size_t dot = m_strOutputPath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return prefix + "-firstpass" + (hasExtension ? m_strOutputPath.substr(dot) : std::string(".3gp"));
}

int ConversionJob::Run()
{
    m_stop.Clear();
    return RunPasses();
}

int ConversionJob::RunPasses()
{
    m_loudness = LoudnessReport();
    const std::string scriptPath = WriteSourceScript();
    const std::string input = m_bUseSourceDirectly ? m_strSourcePath : scriptPath;
    // Without a private folder there is nowhere safe for the statistics: single pass.
    const std::string prefix = m_bTwoPass ? TwoPassLogPrefix() : std::string();
    if (prefix.empty() || m_strOutputPath.empty()) {
        BuildArguments(input, 0, std::string(), m_strOutputPath);
        return RunEngine();
    }

    // First pass: the encoder only gathers its statistics; the picture it makes is thrown away.
    const std::string scratch = FirstPassOutputPath();
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    BuildArguments(input, 1, prefix, scratch);
    int result = RunEngine();
    std::filesystem::remove(scratch, ignored);
    if (result == kEngineStopped)
        return result;
    if (result == kEngineDone) {
        // The real pass spends the bit rate where the statistics say the pictures need it.
        BuildArguments(input, 2, prefix, m_strOutputPath);
        result = RunEngine();
        if (result != kEngineNothingToDo)
            return result;
    }
    // Some encoders give up on their second pass at very low rates: the file is still made.
    std::fprintf(
        stderr, "Two-pass encoding did not succeed for '%s'; the file is made in one pass\n", m_strOutputPath.c_str());
    BuildArguments(input, 0, std::string(), m_strOutputPath);
    return RunEngine();
}

void ConversionJob::Stop()
{
    m_stop.Request();
    m_args.Clear();
}

void ConversionJob::RequestStop() { m_stop.Request(); }

SizePlan ConversionJob::PlanSizeLimit() const
{
    SizePlanRequest request;
    request.limitBytes = static_cast<int64_t>(m_nSizeLimitKb) * 1000;
    request.seconds = m_dEndTime - m_dStartTime;
    request.mpeg4 = !VideoCodecByKey(m_szVideoCodec).h263Sizes;
    const FrameSize size = LegalFrameSize(m_nWidth, m_nHeight, request.mpeg4);
    request.width = size.width;
    request.height = size.height;
    request.frameRate = m_dFrameRate;
    request.audioKbps = m_nAudioBitrate;
    request.audioCodec = SoundCodecByKey(m_szAudioCodec).id;
    return PlanForSize(request);
}

int ConversionJob::RunWithinSizeLimit(const SizePlan& firstPlan, SizeLimitOutcome* outcome)
{
    SizeLimitOutcome result;
    SizePlan plan = firstPlan;
    const double seconds = m_dEndTime - m_dStartTime;
    const int toleranceBefore = m_nVideoBitrateTolerance;
    m_stop.Clear();
    m_nChannels = 1;
    m_bTwoPass = true;
    m_nVideoBitrate = plan.videoKbps;

    const std::filesystem::path output(m_strOutputPath);
    // A file under the limit, kept aside while a try at a higher rate runs.
    const std::filesystem::path kept = output.parent_path() / ("." + output.filename().string() + ".kept");
    SizeLimitOutcome keptOutcome;
    bool raised = false;
    int code = 0;
    bool triedOnePass = false;
    for (;;) {
        SetFrameSize(plan.width, plan.height);
        m_dFrameRate = plan.frameRate;
        m_nAudioBitrate = plan.audio.argumentKbps;
        // Half the rate keeps a short file's total close to its target.
        m_nVideoBitrateTolerance = std::max(1, m_nVideoBitrate / 2);
        result.videoKbps = m_nVideoBitrate;
        result.plan = plan;
        code = RunPasses();
        std::error_code error;
        const auto bytes = std::filesystem::file_size(output, error);
        result.bytes = error ? 0 : static_cast<int64_t>(bytes);
        if (code != 2 || result.retries >= kMaxSizeRetries)
            break;
        if (result.bytes <= plan.limitBytes) {
            // Far under the limit (an encoder that fell short of its rate): again with the rate
            // scaled up, keeping this file in case that try passes the limit.
            const int higher = RaiseVideoRate(plan, m_nVideoBitrate, result.bytes);
            if (higher <= m_nVideoBitrate)
                break;
            std::filesystem::rename(output, kept, error);  // replaces a smaller one kept before
            if (error)
                break;
            keptOutcome = result;
            raised = true;
            ++result.retries;
            m_nVideoBitrate = higher;
            continue;
        }
        ++result.retries;
        // Far over the rate asked: the coarsest quantiser still gives more for this picture,
        // so a lower rate alone would not help.
        const double videoBytes = static_cast<double>(result.bytes - plan.audioBytes - plan.overheadBytes);
        const double askedBytes = m_nVideoBitrate * 1000.0 / 8.0 * std::max(seconds, 0.01);
        if (videoBytes > askedBytes * 1.1) {
            // A first pass alone does not keep every encoder to its rate (MPEG-4 holds one
            // quantiser there): the same plan in one pass first.
            if (m_bTwoPass && !triedOnePass && videoBytes > askedBytes * 1.3) {
                m_bTwoPass = false;
                triedOnePass = true;
                continue;
            }
            // Then a smaller plan, chosen by what this try measured: the video's bytes per
            // second tell where the encoder's floor lies at each smaller size and rate.
            const double measuredKbps = videoBytes * 8.0 / std::max(seconds, 0.01) / 1000.0;
            std::fprintf(stderr,
                "The encoder writes %.0f kbps of video at %d x %d, %g fps, where %d kbps were asked: its coarsest "
                "quantiser gives no less\n",
                measuredKbps, plan.width, plan.height, plan.frameRate, m_nVideoBitrate);
            if (StepDownPlanToMeasuredFloor(plan, seconds, measuredKbps)) {
                m_nVideoBitrate = plan.videoKbps;
                continue;
            }
        }
        const int lower = LowerVideoRate(plan, m_nVideoBitrate, result.bytes);
        if (lower < 1)
            break;
        m_nVideoBitrate = lower;
    }
    m_nVideoBitrateTolerance = toleranceBefore;
    if (raised) {
        std::error_code error;
        if (code == 2 && result.bytes <= plan.limitBytes && result.bytes > keptOutcome.bytes) {
            std::filesystem::remove(kept, error);
        } else {
            std::filesystem::rename(kept, output, error);
            if (!error) {
                keptOutcome.retries = result.retries;
                result = keptOutcome;
                plan = keptOutcome.plan;
                code = 2;
            }
        }
    }
    if (result.bytes > plan.limitBytes) {
        std::error_code error;
        std::filesystem::remove(output, error);
        result.bytes = 0;
        result.overLimit = true;
    }
    if (outcome)
        *outcome = result;
    return code;
}

int EngineAudioKbps(int totalKbps, int channels, const char* soundCodec)
{
    if (SoundCodecByKey(soundCodec).id != SoundCodecId::AmrNb)
        return totalKbps;
    return totalKbps / std::max(1, channels);
}

}  // namespace velmora
