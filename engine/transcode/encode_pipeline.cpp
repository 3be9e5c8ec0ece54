#include "engine/transcode/encode_pipeline.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/conversion.h"
#include "engine/transcode/encoder_output.h"
#include "engine/transcode/stage_queues.h"

namespace velmora {

namespace {

// Jobs waiting for one stage at most: enough to keep it busy while the stage before makes the
// next, few enough that memory does not grow with the source. A sound frame is a fiftieth of a
// second of a few hundred bytes, a picture the whole picture.
constexpr size_t kQueuedPictures = 4;
constexpr size_t kQueuedSoundFrames = 64;

// Threads that crop or scale one video stream's pictures, each its own picture at a time. Scaling
// is the longest step after decoding; with two, both cores scale while the caller waits for room
// in the queue, where one alone would leave a core idle.
int PrepareThreads() { return std::thread::hardware_concurrency() > 1 ? 2 : 1; }

// How far the stages' threads stand behind the caller's: nice 4 gives the caller about three
// times a stage's share of a contended core.
constexpr int kStageNiceness = 4;

// The stages behind the caller's thread give way to it. Its work (reading, decoding) is the path
// that sets the run's speed; the stages after it only follow what it hands them, so a core is
// best given to the caller whenever more threads want one than there are cores. A lower
// priority, not a lower share: they still take every cycle the caller leaves. They are also
// batch threads: a stage woken by a new job waits for the scheduler's next turn instead of
// pushing the caller off its core at once (alternating runs of bench_engine's two jobs on two
// cores: 4 to 6 % less wall time).
void GiveWayToTheCaller()
{
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    sched_param batch = {};
    sched_setscheduler(0, SCHED_BATCH, &batch);  // a hint: where it is refused, nothing changes
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(nice + kStageNiceness, 19));
}

// A picture (video) or a frame of sound on its way, with its number in its stream's order; no
// source picture or sound ends the encoder's input (`ends`). `prepared` is the picture the
// encoder gets.
struct EncodeJob {
    int64_t number = 0;
    bool ends = false;
    PictureJob job;
    FramePtr samples;
    FramePtr prepared;
    std::vector<FramePtr> drawn;  // the prepared picture with subtitles, per copy
};

// One encoded stream's threads. A video stream has two stages: threads that crop or scale the
// pictures (each with its own workspace, the pictures handed on in their order), and one that
// encodes them, so that the stages overlap; a sound stream only encodes. They only prepare and
// send what they are given and receive packets; everything else of the encoder's output
// (counters, the file) is the caller's.
class EncoderThread {
public:
    EncoderThread(Conversion& c, OutputStreamState& ost)
        : m_conversion(c), m_ost(ost), m_video(ost.enc->codec_type == AVMEDIA_TYPE_VIDEO),
          m_jobs(m_video ? kQueuedPictures : kQueuedSoundFrames), m_prepared(kQueuedPictures)
    {
        if (m_video) {
            // The first takes the workspace the stream was set up with; the others start empty
            // (the list is not resized once the threads hold its items).
            m_workspaces.resize(static_cast<size_t>(PrepareThreads() - 1));
            m_prepare.emplace_back([this] { Prepare(m_ost.picture); });
            for (PictureWorkspace& workspace : m_workspaces)
                m_prepare.emplace_back([this, &workspace] { Prepare(workspace); });
        }
        m_encode = std::thread([this] { Encode(); });
    }

    ~EncoderThread()
    {
        m_jobs.Close();
        m_prepared.Close();
        for (std::thread& thread : m_prepare)
            thread.join();
        m_encode.join();
    }

    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    OutputStreamState& Stream() const { return m_ost; }

    // Queues a picture or a sound frame (none: the end of the input); its number in this
    // stream's order.
    int64_t Submit(EncodeJob job)
    {
        job.number = m_submitted++;
        const int64_t number = job.number;
        m_jobs.Push(std::move(job));
        return number;
    }

    bool Full() { return m_jobs.Full(); }

    // The packets job `number` gave, once the thread has them; false while it has not.
    bool Take(int64_t number, bool wait, std::vector<PacketPtr>& packets)
    {
        std::unique_lock<std::mutex> lock(m_doneMutex);
        if (wait)
            m_doneChanged.wait(lock, [&] { return m_done.count(number) != 0; });
        const auto found = m_done.find(number);
        if (found == m_done.end())
            return false;
        packets = std::move(found->second);
        m_done.erase(found);
        return true;
    }

private:
    void Prepare(PictureWorkspace& workspace)
    {
        GiveWayToTheCaller();
        EncodeJob job;
        while (m_jobs.Pop(job)) {
            job.prepared = PreparePictureJob(m_conversion, m_ost, workspace, job.job);
            if (m_ost.subtitles) {
                // One renderer for the stream; what it draws depends on the time alone.
                std::lock_guard<std::mutex> lock(m_drawing);
                job.drawn = DrawSubtitleCopies(m_ost, job.job, job.prepared.get());
            }
            // The encoder needs only the prepared picture: the decoder gets its picture back
            // now rather than after the pictures queued for the encoder (7 MB less at 720p).
            job.job.source.reset();
            const int64_t number = job.number;
            m_prepared.Push(number, std::move(job));
        }
    }

    void Encode()
    {
        GiveWayToTheCaller();
        EncodeJob job;
        while (m_video ? m_prepared.Pop(job) : m_jobs.Pop(job)) {
            std::vector<PacketPtr> packets = m_video
                ? EncodePreparedCopies(m_ost, job.job, job.ends, job.prepared.get(), job.drawn)
                : EncodeSamples(m_ost, job.samples.get());
            const int64_t number = job.number;
            job = EncodeJob{};  // the encoder's picture goes back before the next is made
            {
                std::lock_guard<std::mutex> lock(m_doneMutex);
                m_done.emplace(number, std::move(packets));
            }
            m_doneChanged.notify_all();
        }
    }

    // The sound encoder's work: the frame (none: the end of the input) sent, its packets taken.
    static std::vector<PacketPtr> EncodeSamples(OutputStreamState& ost, const AVFrame* samples)
    {
        std::vector<PacketPtr> packets;
        if (avcodec_send_frame(ost.enc, samples) >= 0)
            ReceiveEncodedPackets(ost, packets);
        return packets;
    }

    Conversion& m_conversion;
    OutputStreamState& m_ost;
    const bool m_video;
    BoundedQueue<EncodeJob> m_jobs;              // from the caller
    InOrderQueue<EncodeJob> m_prepared;          // pictures from the scaling stage, in order
    std::vector<PictureWorkspace> m_workspaces;  // the scaling threads' after the first
    std::mutex m_drawing;
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    std::map<int64_t, std::vector<PacketPtr>> m_done;
    int64_t m_submitted = 0;             // the caller's
    std::vector<std::thread> m_prepare;  // last: they start once the members they use exist
    std::thread m_encode;
};

// One place in the write order: a packet ready to write, or the packets of a picture an encoder
// thread has.
struct WriteEntry {
    OutputStreamState* ost = nullptr;
    PacketPtr packet;
    EncoderThread* encoder = nullptr;
    int64_t picture = 0;
};

bool OneThreadAsked()
{
    const char* value = std::getenv("VELMORA_ONE_THREAD");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

class EncodePipeline {
public:
    explicit EncodePipeline(TranscodeRun& run)
    {
        for (OutputStreamState& ost : run.outputs)
            if (ost.needs_encoding && ost.enc &&
                (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO || ost.enc->codec_type == AVMEDIA_TYPE_AUDIO))
                m_encoders.push_back(std::make_unique<EncoderThread>(run.conv, ost));
    }

    bool Empty() const { return m_encoders.empty(); }

    EncoderThread* EncoderOf(const OutputStreamState& ost) const
    {
        for (const auto& encoder : m_encoders)
            if (&encoder->Stream() == &ost)
                return encoder.get();
        return nullptr;
    }

    void Submit(TranscodeRun& run, EncoderThread& encoder, EncodeJob job)
    {
        // Write what is ready first, so that a full queue finds the packets before it out.
        if (encoder.Full())
            Write(run, false);
        WriteEntry entry;
        entry.ost = &encoder.Stream();
        entry.encoder = &encoder;
        entry.picture = encoder.Submit(std::move(job));
        m_order.push_back(std::move(entry));
    }

    void Queue(OutputStreamState& ost, const AVPacket* pkt)
    {
        WriteEntry entry;
        entry.ost = &ost;
        entry.packet.reset(av_packet_clone(pkt));
        if (entry.packet)
            m_order.push_back(std::move(entry));
    }

    void Write(TranscodeRun& run, bool wait)
    {
        m_writing = true;
        while (!m_order.empty()) {
            WriteEntry& head = m_order.front();
            if (head.encoder != nullptr) {
                std::vector<PacketPtr> packets;
                if (!head.encoder->Take(head.picture, wait, packets))
                    break;
                for (PacketPtr& pkt : packets)
                    WriteCodedPacket(run, *head.ost, pkt.get());
            } else {
                WritePacket(run, *head.ost, head.packet.get());
            }
            m_order.pop_front();
        }
        m_writing = false;
    }

    bool Writing() const { return m_writing; }

private:
    std::vector<std::unique_ptr<EncoderThread>> m_encoders;
    std::deque<WriteEntry> m_order;
    bool m_writing = false;
};

void EncodePipelineDeleter::operator()(EncodePipeline* pipeline) const { delete pipeline; }

bool PipelineAllowed(const Conversion& c)
{
    return !OneThreadAsked() && !c.options.do_vstats && !c.options.limit_filesize;
}

int DecoderThreadsBesidePipeline(const Conversion& c)
{
    if (!PipelineAllowed(c))
        return 0;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, cores - 2);
}

EncodePipelinePtr StartEncodePipeline(TranscodeRun& run)
{
    if (!PipelineAllowed(run.conv))
        return nullptr;
    EncodePipelinePtr pipeline(new EncodePipeline(run));
    if (pipeline->Empty())
        return nullptr;
    return pipeline;
}

bool EncodesOnItsOwnThread(const TranscodeRun& run, const OutputStreamState& ost)
{
    return run.pipeline && run.pipeline->EncoderOf(ost) != nullptr;
}

void SubmitPicture(TranscodeRun& run, OutputStreamState& ost, PictureJob job)
{
    EncodeJob picture;
    picture.ends = !job.source;
    picture.job = std::move(job);
    run.pipeline->Submit(run, *run.pipeline->EncoderOf(ost), std::move(picture));
}

void SubmitSamples(TranscodeRun& run, OutputStreamState& ost, FramePtr samples)
{
    EncodeJob sound;
    sound.samples = std::move(samples);
    run.pipeline->Submit(run, *run.pipeline->EncoderOf(ost), std::move(sound));
}

void QueuePacket(TranscodeRun& run, OutputStreamState& ost, const AVPacket* pkt) { run.pipeline->Queue(ost, pkt); }

void WriteQueuedPackets(TranscodeRun& run, bool wait)
{
    if (run.pipeline)
        run.pipeline->Write(run, wait);
}

bool PipelineIsWriting(const TranscodeRun& run) { return run.pipeline && run.pipeline->Writing(); }

void FinishEncodePipeline(TranscodeRun& run)
{
    if (!run.pipeline)
        return;
    run.pipeline->Write(run, true);
    run.pipeline.reset();
}

}  // namespace velmora
