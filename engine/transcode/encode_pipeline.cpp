/*
 * Keeps a queue of places in write order on the caller's thread while the stages encode behind it.
 * A place holds either a finished packet or the lane and job number whose packets will fill it.
 * Write walks the queue from the front and stops at the first place that cannot be filled yet, so
 * a later result does not overtake an earlier one. Packets leave through WritePacket, which sends
 * them back into this queue unless the pipeline is writing.
 */
#include "engine/transcode/encode_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "base/usable_cpus.h"
#include "engine/plan/thread_plan.h"
#include "engine/conversion.h"
#include "engine/transcode/encoder_output.h"
#include "engine/transcode/stage_work.h"

namespace velmora {

namespace {

// One place in the write order: a packet ready to write, or the packets a stage's job gives.
struct WriteEntry {
    OutputStreamState* ost = nullptr;
    PacketPtr packet;
    // A negative lane marks a ready packet; from 0 up, packet stays null and job names the result
    // to take.
    int lane = -1;
    int64_t job = 0;
};

bool OneThreadAsked()
{
    const char* value = std::getenv("VELMORA_ONE_THREAD");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

class EncodePipeline {
public:
    explicit EncodePipeline(TranscodeRun& run) : m_stages(run) {}

    bool Empty() const { return m_stages.Empty(); }

    int LaneOf(const OutputStreamState& ost) const { return m_stages.LaneOf(ost); }

    void Submit(TranscodeRun& run, int lane, EncodeJob job)
    {
        // Write what is ready first, so that a full lane finds the packets before it out.
        if (m_stages.Full(lane))
            Write(run, false);
        WriteEntry entry;
        entry.ost = &m_stages.Stream(lane);
        entry.lane = lane;
        entry.job = m_stages.Submit(lane, std::move(job));
        m_order.push_back(std::move(entry));
    }

    void Queue(OutputStreamState& ost, const AVPacket* pkt)
    {
        WriteEntry entry;
        entry.ost = &ost;
        // WriteCodedPacket empties its packet right after this, so the queue needs a reference of
        // its own.
        entry.packet.reset(av_packet_clone(pkt));
        if (entry.packet)
            m_order.push_back(std::move(entry));
    }

    void Write(TranscodeRun& run, bool wait)
    {
        // WritePacket reads this flag through PipelineIsWriting; without it, the packets written
        // below would go back into the queue instead of the file.
        m_writing = true;
        while (!m_order.empty()) {
            WriteEntry& head = m_order.front();
            if (head.lane >= 0) {
                std::vector<PacketPtr> packets;
                // With wait false, an unfinished job ends the walk even when places behind it are
                // ready; they stay for a later call.
                if (!m_stages.Take(head.lane, head.job, wait, packets))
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
    StageWork m_stages;
    std::deque<WriteEntry> m_order;
    bool m_writing = false;
};

// Defined here because the class is complete only in this file, and deleting it must run its
// destructor.
void EncodePipelineDeleter::operator()(EncodePipeline* pipeline) const { delete pipeline; }

int ConversionCpus(const Conversion& c)
{
    const int cpus = UsableCpus();
    // A host share of 0 or less counts as none given. On 8 usable CPUs, a share of 2 gives 2 and a
    // share of 16 gives 8.
    return c.host.cpus > 0 ? std::min(c.host.cpus, cpus) : cpus;
}

bool PipelineAllowed(const Conversion& c)
{
    return !OneThreadAsked() && !c.options.do_vstats && !c.options.limit_filesize && ConversionCpus(c) > 1;
}

int DecoderThreads(const Conversion& c, long long sourcePixels)
{
    if (OneThreadAsked())
        return 1;
    return PlanThreads(ConversionCpus(c), sourcePixels, PipelineAllowed(c)).decoderThreads;
}

int StageWorkers(const TranscodeRun& run)
{
    // The largest picture counts, not the sum: 1920x1080 beside 1280x720 gives 2073600. With sound
    // alone it stays 0.
    long long pixels = 0;
    for (const InputStreamState& ist : run.inputs)
        if (ist.needs_decoding && ist.stream && ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            pixels = std::max(pixels, static_cast<long long>(ist.stream->codecpar->width) * ist.stream->codecpar->height);
    return std::max(1, PlanThreads(ConversionCpus(run.conv), pixels, true).stageWorkers);
}

EncodePipelinePtr StartEncodePipeline(TranscodeRun& run)
{
    if (!PipelineAllowed(run.conv))
        return nullptr;
    EncodePipelinePtr pipeline(new EncodePipeline(run));
    // Returning null destroys the pipeline just made, and the null checks on run.pipeline then
    // choose the one-thread path.
    if (pipeline->Empty())
        return nullptr;
    return pipeline;
}

bool EncodesOnItsOwnThread(const TranscodeRun& run, const OutputStreamState& ost)
{
    return run.pipeline && run.pipeline->LaneOf(ost) >= 0;
}

void SubmitPicture(TranscodeRun& run, OutputStreamState& ost, PictureJob job)
{
    EncodeJob picture;
    // Read before the move below, which may leave job.source empty and make a picture look like
    // the end of the input.
    picture.ends = !job.source;
    picture.job = std::move(job);
    run.pipeline->Submit(run, run.pipeline->LaneOf(ost), std::move(picture));
}

void SubmitSamples(TranscodeRun& run, OutputStreamState& ost, FramePtr samples)
{
    EncodeJob sound;
    sound.samples = std::move(samples);
    run.pipeline->Submit(run, run.pipeline->LaneOf(ost), std::move(sound));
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
    // The queue must be written while the pipeline exists; after the reset, WritePacket goes
    // straight to the file.
    run.pipeline->Write(run, true);
    run.pipeline.reset();
}

}  // namespace velmora
