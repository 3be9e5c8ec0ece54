#pragma once
// The conversion front end: holds one file's output settings, turns them into the engine's
// argument vector and runs the engine; also probes media files.
#include <cstdint>
#include <string>

#include "engine/engine_host.h"
#include "base/job_slot.h"
#include "engine/job/media_file_info.h"
#include "engine/report/progress_record.h"
#include "engine/plan/size_plan.h"

struct AVCodecContext;

namespace velmora {

// The engine's argument vector: slot 0 is reserved for the program name, slots 1..count-1 hold
// owned copies of the arguments.
class ArgumentList {
public:
    static constexpr int kSlots = 100;

    ArgumentList();
    virtual ~ArgumentList();
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    // Appends the option text, then the value text; an empty text is left out.
    void Add(const char* option, const char* value);
    // Appends one argument even when it is empty (an option whose value is an empty text).
    void AddArgument(const char* argument);
    void Clear();

    int Count() const { return m_nCount; }
    const char* const* Slots() const { return m_slots; }
    const char* At(int index) const { return m_slots[index]; }

private:
    void Append(const char* text);

    int m_nCount = 1;
    char* m_slots[kSlots + 1] = {};  // one spare null entry ends the vector
};

// Base layer: every setting zero except the volume; the texts and the argument list empty.
class ConversionJobBase {
public:
    ConversionJobBase();
    virtual ~ConversionJobBase();

    bool m_bUseSourceDirectly;  // set by WriteSourceScript: "-i" gets the source path itself
    // Row keys of engine/plan/output_codecs.h; empty is the first row (H.263, AMR-NB).
    char m_szVideoCodec[8];  // "h263", "mpeg4", "h264"
    char m_szAudioCodec[8];  // "amr_nb", "amr_wb", "aac"
    int m_nSampleRate;          // Hz ("-ar")
    int m_nWidth;               // pixels ("-s")
    int m_nHeight;              // pixels ("-s")
    double m_dFrameRate;        // frames per second ("-r")
    int m_nVideoBitrate;        // kbit/s ("-b")
    int m_nAudioBitrate;        // kbit/s, all channels together
    int m_nVolume;              // percent, 100 = unchanged ("-vol")
    double m_dStartTime;        // seconds from the start of the source
    double m_dEndTime;          // seconds from the start of the source
    bool m_bFixAspect;          // keep the source's aspect ratio by padding
    bool m_bTwoPass;            // also write first-pass rate-control statistics
    std::string m_strOutputPath;
    std::string m_strSourcePath;
    ArgumentList m_args;
    int m_nChannels;  // must be 1 or more
    // Length of the source as probed (seconds); 0 when unknown. A range that reaches it runs to
    // the source's real end: a probe's length can fall short of the content (a clock that jumps
    // back, a length estimated from the bit rate).
    double m_dSourceDuration;
};

// How a conversion under a size limit went.
struct SizeLimitOutcome {
    int retries = 0;         // conversions after the first, at lower rates
    int videoKbps = 0;       // video bit rate of the last conversion
    int64_t bytes = 0;       // size of the file written; 0 when none is left
    bool overLimit = false;  // still over the limit after the last retry: the file was removed
    SizePlan plan;           // the plan of the last conversion
};

class ConversionJob : public ConversionJobBase {
public:
    // At most this many conversions follow the first when a file comes out over its limit.
    static constexpr int kMaxSizeRetries = 3;

    int m_nSizeLimitKb = 0;  // size limit of the output, 1000-byte KB; 0: no limit
    // How far the video rate may stray before rate control pulls it back, kbit ("-bt");
    // 0 leaves the engine's own figure, which is far too loose for short, small files.
    int m_nVideoBitrateTolerance = 0;
    // Subtitles drawn into the pictures ("-burnsubs"): "0:s:N" (the source's N-th subtitle
    // stream) or a subtitle file's path; empty: none.
    std::string m_strBurnSubtitles;
    // The sound measured and set to kPhoneLoudnessLufs ("-loudness"); what the measurement found
    // is in LastLoudness() after a run.
    bool m_bPhoneLoudness = false;
    static constexpr double kPhoneLoudnessLufs = -16;

    ConversionJob();
    ~ConversionJob() override;

    bool SetSourcePath(const char* path);
    void SetOutputPath(const char* path);
    void SetFrameSize(int width, int height);
    void SetVolume(int percent);
    void SetProgressCallback(ProgressCallback callback, void* context);
    // The host's message pump, called after every packet of the runs that follow; null: none.
    void SetMessagePump(MessagePump pump, void* context);
    // Decoder threads of the inputs; 0 (the default) lets the library use every core.
    void SetDecoderThreads(int count);

    // Builds the argument list and runs the engine on this thread; returns EngineMain's result
    // (2 done, 1 stopped, 0 nothing converted). With two-pass on, the engine runs twice: a first
    // pass that only writes the statistics, then the real pass that reads them; when the real
    // pass fails, the file is made in one pass and the engine's log says so.
    int Run();
    // Asks a running engine to finish after the current packet, from the thread the job runs on.
    void Stop();
    // The same request from any other thread: it only raises the stop request, which the engine
    // reads between packets, and leaves the argument list to the thread that runs the job.
    void RequestStop();
    // CPUs the job's engine runs may keep busy; 0 (the default): every CPU the process may use.
    void SetCpus(int cpus) { m_host.cpus = cpus > 0 ? cpus : 0; }

    // The plan that fits the current range, size, frame rate, codec and audio rate into
    // m_nSizeLimitKb.
    SizePlan PlanSizeLimit() const;
    // Converts by a plan that fits: takes its size, frame rate and rates, encodes in two
    // passes with a tight rate tolerance, then checks the file's size; a file over the limit is
    // converted again at a proportionally lower rate (or, when the encoder was far over the
    // rate, first in one pass, then at the next smaller plan), at most kMaxSizeRetries times,
    // and removed when it is still over. Returns Run's result of the last conversion; outcome (optional) gets the
    // details.
    int RunWithinSizeLimit(const SizePlan& plan, SizeLimitOutcome* outcome = nullptr);

    // What the last run's "-loudness" measured of the sound (measured is false without it).
    const LoudnessReport& LastLoudness() const { return m_loudness; }

    // Opens a media file and fills `info` (provided zero-filled); false when the file cannot
    // be opened or its streams cannot be analysed.
    bool ProbeFile(const char* path, MediaFileInfo* info);

    // Writes the one-line source script and decides m_bUseSourceDirectly; returns the script
    // path (empty when no private temporary folder is available).
    std::string WriteSourceScript();

    // The "-title" value: the source's file name without its extension.
    std::string TitleFromSource() const;
    // Prefix of the first-pass statistics files (empty when no private temporary folder exists).
    // This and the source script carry the job's slot (job_slot.h): a job that runs alone names
    // them as the argument vector always has, jobs running beside it get names of their own.
    std::string TwoPassLogPrefix();
    // Where WriteSourceScript puts the script (empty when no private temporary folder exists).
    std::string SourceScriptPath();
    // Where the first of two passes writes the picture it throws away (empty when no private
    // temporary folder exists).
    std::string FirstPassOutputPath();

protected:
    // One engine run over m_args; returns EngineMain's result.
    virtual int RunEngine();

    EngineHost m_host;          // the callback, pump and stop request every run of this job gets
    JobSlot m_slot;             // what the job's private file names carry
    StopRequest m_stop;         // raised by Stop()
    LoudnessReport m_loudness;  // filled by the engine through m_host

private:
    // Run's passes, without clearing a stop request raised since the job began.
    int RunPasses();
    // Fills m_args for one engine run. pass: 0 single, 1 statistics only, 2 reads the statistics.
    void BuildArguments(const std::string& input, int pass, const std::string& passPrefix, const std::string& output);
};

// The rate the sound is encoded at ("-ab", kbit/s) for a total audio bit rate over `channels`:
// for AMR-NB, the program's first sound codec, the total divided by the channels, truncated, as
// the front end has always passed it; for the codecs after it (a sound codec row's key), the
// total the quality box shows. What a file's size is reckoned with.
int EngineAudioKbps(int totalKbps, int channels, const char* soundCodec = "amr_nb");

// One line describing a stream, e.g. "Video: mpeg4, 320X240, 25.00 fps, 400 kb/s"; always
// NUL-terminated within `size`. `encode` describes the encoder side (quantiser range, passes).
void DescribeStream(const AVCodecContext* context, char* text, int size, bool encode);

}  // namespace velmora
