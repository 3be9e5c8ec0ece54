#include "engine/conversion_job.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "engine/c_locale_numbers.h"
#include "engine/engine_main.h"
#include "base/path_text.h"
#include "base/private_temp_folder.h"

namespace velmora {

namespace {

constexpr const char* kSourceScriptName = "vlmpsp.avs";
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
    : m_bUseSourceDirectly(false),
      m_szVideoCodec{},
      m_nSampleRate(0),
      m_nWidth(0),
      m_nHeight(0),
      m_dFrameRate(0),
      m_nVideoBitrate(0),
      m_nAudioBitrate(0),
      m_nVolume(100),
      m_dStartTime(0),
      m_dEndTime(0),
      m_bFixAspect(false),
      m_bTwoPass(false),
      m_nChannels(0)
{
}

ConversionJobBase::~ConversionJobBase() = default;

// ---- ConversionJob

ConversionJob::ConversionJob()
{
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
    RegisterProgressCallback(callback, context);
}

std::string ConversionJob::SourceScriptPath()
{
    const std::string folder = PrivateTempFolder();
    return folder.empty() ? std::string() : folder + kSourceScriptName;
}

std::string ConversionJob::TwoPassLogPrefix()
{
    const std::string folder = PrivateTempFolder();
    return folder.empty() ? std::string() : folder + kTwoPassName;
}

std::string ConversionJob::WriteSourceScript()
{
    m_bUseSourceDirectly = false;
    const std::string scriptPath = SourceScriptPath();
    if (scriptPath.empty())
        m_bUseSourceDirectly = true;   // nowhere safe to put the script: name the source itself
    else
        WritePrivateFile(scriptPath, m_strSourcePath);   // a failure shows when the engine opens it

    // MPEG sources go to the engine by their own path.
    std::string lower = m_strSourcePath;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("mpeg") != std::string::npos || lower.find("mpg") != std::string::npos)
        m_bUseSourceDirectly = true;
    return scriptPath;
}

std::string ConversionJob::TitleFromSource() const
{
    // A name without an extension gives an empty title.
    return FileNameWithoutExtension(m_strSourcePath);
}

int ConversionJob::Run()
{
    const std::string scriptPath = WriteSourceScript();
    m_args.Clear();

    const bool mpeg4 = std::strcmp(m_szVideoCodec, "mpeg4") == 0;
    const std::string startText = FormatC("%.2f", m_dStartTime);

    m_args.Add("-ss", startText.c_str());
    m_args.Add("-i", m_bUseSourceDirectly ? m_strSourcePath.c_str() : scriptPath.c_str());
    if (m_bTwoPass) {
        // Without a private folder there is nowhere safe for the statistics: single pass.
        const std::string prefix = TwoPassLogPrefix();
        if (!prefix.empty()) {
            m_args.Add("-pass", "1");
            m_args.Add("-passlogfile", prefix.c_str());
        }
    }
    // The title is always followed by exactly one argument, even an empty one, so that the
    // next option keeps its meaning.
    m_args.Add("-title", nullptr);
    m_args.AddArgument(TitleFromSource().c_str());
    m_args.Add("-bitexact", nullptr);
    if (m_bFixAspect)
        m_args.Add("-fixaspect", nullptr);
    // MPEG-4 goes into the container the output's extension names (3gp/3g2 take MPEG-4 video
    // with AMR audio; mp4 would refuse the AMR stream).
    m_args.Add("-vcodec", mpeg4 ? "xvid" : "h263");
    m_args.Add("-b", FormatC("%d", m_nVideoBitrate).c_str());
    m_args.Add("-s", FormatC("%dX%d", m_nWidth, m_nHeight).c_str());
    m_args.Add("-r", FormatC("%f", m_dFrameRate).c_str());
    m_args.Add("-vol", FormatC("%d", m_nVolume).c_str());
    m_args.Add("-acodec", "amr_nb");
    m_args.Add("-ar", FormatC("%d", m_nSampleRate).c_str());
    m_args.Add("-ac", FormatC("%d", m_nChannels).c_str());
    m_args.Add("-ab", FormatC("%d", m_nAudioBitrate / std::max(1, m_nChannels)).c_str());
    m_args.Add("-ss", startText.c_str());
    m_args.Add("-t", FormatC("%.2f", m_dEndTime - m_dStartTime).c_str());
    m_args.Add(m_strOutputPath.c_str(), nullptr);

    return EngineMain(m_args.Count(), m_args.Slots());
}

void ConversionJob::Stop()
{
    RequestStop();
    m_args.Clear();
}

}  // namespace velmora
