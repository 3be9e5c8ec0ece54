#include "engine/transcode/encode_pipeline.h"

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

namespace velmora {

namespace {

// Pictures waiting for one encoder thread at most: enough to keep it busy while the caller
// decodes the next, few enough that memory does not grow with the source.
constexpr size_t kQueuedPictures = 4;

// One encoded video stream's thread. It only sends pictures and receives packets; everything
// else of the encoder's output (counters, the file) is the caller's.
class EncoderThread {
public:
    EncoderThread(Conversion& c, OutputStreamState& ost) : m_conversion(c), m_ost(ost), m_thread([this] { Work(); }) {}

    ~EncoderThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    OutputStreamState& Stream() const { return m_ost; }

    // Queues a picture (no source: the end of the input); its number in this thread's order.
    int64_t Submit(PictureJob job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_jobs.size() < kQueuedPictures; });
        const int64_t number = m_submitted++;
        m_jobs.emplace_back(number, std::move(job));
        lock.unlock();
        m_changed.notify_all();
        return number;
    }

    bool Full()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs.size() >= kQueuedPictures;
    }

    // The packets picture `number` gave, once the thread has them; false while it has not.
    bool Take(int64_t number, bool wait, std::vector<PacketPtr>& packets)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (wait)
            m_changed.wait(lock, [&] { return m_done.count(number) != 0; });
        const auto found = m_done.find(number);
        if (found == m_done.end())
            return false;
        packets = std::move(found->second);
        m_done.erase(found);
        return true;
    }

private:
    void Work()
    {
        for (;;) {
            std::pair<int64_t, PictureJob> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            m_changed.notify_all();  // room in the queue
            std::vector<PacketPtr> packets = EncodePictureCopies(m_conversion, m_ost, job.second);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_done.emplace(job.first, std::move(packets));
            }
            m_changed.notify_all();
        }
    }

    Conversion& m_conversion;
    OutputStreamState& m_ost;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<int64_t, PictureJob>> m_jobs;
    std::map<int64_t, std::vector<PacketPtr>> m_done;
    int64_t m_submitted = 0;
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts once the members it uses exist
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
            if (ost.needs_encoding && ost.enc && ost.enc->codec_type == AVMEDIA_TYPE_VIDEO)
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

    void Submit(TranscodeRun& run, EncoderThread& encoder, PictureJob job)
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

EncodePipelinePtr StartEncodePipeline(TranscodeRun& run)
{
    const EngineOptions& o = run.conv.options;
    if (OneThreadAsked() || o.do_vstats || o.limit_filesize)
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
    run.pipeline->Submit(run, *run.pipeline->EncoderOf(ost), std::move(job));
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
