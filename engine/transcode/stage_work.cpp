#include "engine/transcode/stage_work.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <deque>
#include <map>
#include <utility>

#include "engine/conversion.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/encoder_output.h"

namespace velmora {

namespace {

// Jobs waiting in a lane at most: enough to keep the workers busy while the caller decodes the
// next, few enough that memory does not grow with the source. A sound frame is a fiftieth of a
// second of a few hundred bytes, a picture the whole picture.
constexpr size_t kQueuedPictures = 4;
constexpr size_t kQueuedSoundFrames = 64;
// Sound frames queued before a worker is woken for them.
constexpr size_t kSoundBatch = 8;
// Prepared pictures waiting for their turn at the encoder, or being prepared, at most.
constexpr size_t kPreparedPictures = 4;

// How far the workers stand behind the caller's thread: nice 4 gives the caller about three
// times a worker's share of a contended core.
constexpr int kWorkerNiceness = 4;

// The workers give way to the caller's thread. Its work (reading, decoding) sets the run's
// speed, and in the window it also runs the window's events; the workers only follow what it
// hands them, so a core is best given to the caller whenever more threads want one than there
// are cores (another program's, or the window's). A lower priority, not a lower share: they still
// take every cycle the caller leaves. As batch threads, a worker woken by a new job waits for
// the scheduler's next turn instead of pushing the caller off its core.
void GiveWayToTheCaller()
{
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    sched_param batch = {};
    sched_setscheduler(0, SCHED_BATCH, &batch);  // a hint: where it is refused, nothing changes
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(nice + kWorkerNiceness, 19));
}

// The sound encoder's work: the frame (none: the end of the input) sent, its packets taken.
std::vector<PacketPtr> EncodeSamples(OutputStreamState& ost, const AVFrame* samples)
{
    std::vector<PacketPtr> packets;
    EncodeFrame(ost, samples, packets);
    return packets;
}

}  // namespace

// One encoded stream. Everything but the workspaces is guarded by the work's mutex; the encoder
// and the stream's counters belong to whichever thread holds `encoding`.
struct StageWork::Lane {
    Lane(OutputStreamState& stream, int threads)
        : ost(stream), video(stream.enc->codec_type == AVMEDIA_TYPE_VIDEO),
          capacity(video ? kQueuedPictures : kQueuedSoundFrames)
    {
        // The first thread uses the workspace the stream was set up with; the others start empty.
        if (video)
            workspaces.resize(static_cast<size_t>(threads - 1));
    }

    OutputStreamState& ost;
    const bool video;
    const size_t capacity;
    std::deque<EncodeJob> queued;           // from the caller, in order
    std::map<int64_t, EncodeJob> prepared;  // pictures ready for the encoder, by number
    size_t preparing = 0;                   // pictures in a thread's hands
    int64_t nextToEncode = 0;               // pictures: the number the encoder takes next
    bool encoding = false;                  // a thread has the encoder
    int64_t submitted = 0;
    std::map<int64_t, std::vector<PacketPtr>> done;
    std::vector<PictureWorkspace> workspaces;  // one per thread after the first
};

struct StageWork::Task {
    enum class Kind { Prepare, EncodePicture, EncodeSound } kind = Kind::Prepare;
    Lane* lane = nullptr;
    EncodeJob job;
    std::vector<PacketPtr> packets;
};

StageWork::StageWork(TranscodeRun& run) : m_conversion(run.conv), m_workerCount(StageWorkers(run))
{
    for (OutputStreamState& ost : run.outputs)
        if (ost.needs_encoding && ost.enc &&
            (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO || ost.enc->codec_type == AVMEDIA_TYPE_AUDIO))
            m_lanes.push_back(std::make_unique<Lane>(ost, m_workerCount + 1));
    if (m_lanes.empty())
        return;
    for (int thread = 0; thread < m_workerCount; ++thread)
        m_workers.emplace_back([this, thread] { Work(thread); });
}

StageWork::~StageWork()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_workAdded.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int StageWork::LaneOf(const OutputStreamState& ost) const
{
    for (size_t i = 0; i < m_lanes.size(); ++i)
        if (&m_lanes[i]->ost == &ost)
            return static_cast<int>(i);
    return -1;
}

OutputStreamState& StageWork::Stream(int lane) const { return m_lanes[static_cast<size_t>(lane)]->ost; }

bool StageWork::Full(int lane)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Lane& l = *m_lanes[static_cast<size_t>(lane)];
    return l.queued.size() >= l.capacity;
}

int64_t StageWork::Submit(int lane, EncodeJob job)
{
    Lane& l = *m_lanes[static_cast<size_t>(lane)];
    std::unique_lock<std::mutex> lock(m_mutex);
    while (l.queued.size() >= l.capacity)
        if (!HelpOnce(lock, false))
            m_progress.wait(lock);
    job.number = l.submitted++;
    const int64_t number = job.number;
    // Sound frames are small and many (fifty a second): a worker is woken for a batch of them,
    // not for each, so that the run does not pay a hand-over for every fiftieth of a second.
    const bool wake = l.video || !job.samples || l.queued.size() + 1 >= kSoundBatch;
    l.queued.push_back(std::move(job));
    lock.unlock();
    if (wake)
        m_workAdded.notify_one();
    return number;
}

bool StageWork::Take(int lane, int64_t number, bool wait, std::vector<PacketPtr>& packets)
{
    Lane& l = *m_lanes[static_cast<size_t>(lane)];
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto found = l.done.find(number);
        if (found != l.done.end()) {
            packets = std::move(found->second);
            l.done.erase(found);
            return true;
        }
        if (!wait)
            return false;
        if (!HelpOnce(lock, true))
            m_progress.wait(lock);
    }
}

// The next thing to do for `thread`, taken out of its lane. The workers keep the encoders going
// first (each encodes in order, one job at a time, so its queue is the run's longest path); the
// caller, which only helps while it waits, takes what is quickest to hand back first, and leaves
// pictures to encode to the workers unless it is waiting for the last of them
// (`mayEncodePictures`): a picture takes the encoder a millisecond or more, during which nobody
// else may encode the next.
bool StageWork::NextTask(int thread, Task& task, bool mayEncodePictures)
{
    const bool caller = thread == m_workerCount;
    auto encodeNext = [&](Lane& lane) {
        if (lane.encoding)
            return false;
        if (lane.video) {
            if (caller && !mayEncodePictures)
                return false;
            const auto found = lane.prepared.find(lane.nextToEncode);
            if (found == lane.prepared.end())
                return false;
            task.kind = Task::Kind::EncodePicture;
            task.job = std::move(found->second);
            lane.prepared.erase(found);
        } else {
            if (lane.queued.empty())
                return false;
            task.kind = Task::Kind::EncodeSound;
            task.job = std::move(lane.queued.front());
            lane.queued.pop_front();
        }
        lane.encoding = true;
        return true;
    };
    auto prepareNext = [&](Lane& lane) {
        if (!lane.video || lane.queued.empty() || lane.prepared.size() + lane.preparing >= kPreparedPictures)
            return false;
        task.kind = Task::Kind::Prepare;
        task.job = std::move(lane.queued.front());
        lane.queued.pop_front();
        ++lane.preparing;
        return true;
    };
    for (int round = 0; round < 2; ++round) {
        const bool encodeRound = (round == 0) != caller;
        for (const auto& lane : m_lanes) {
            if (encodeRound ? encodeNext(*lane) : prepareNext(*lane)) {
                task.lane = lane.get();
                return true;
            }
        }
    }
    return false;
}

PictureWorkspace& StageWork::WorkspaceOf(Lane& lane, int thread)
{
    return thread == 0 ? lane.ost.video.picture : lane.workspaces[static_cast<size_t>(thread - 1)];
}

void StageWork::Run(int thread, Task& task)
{
    Lane& lane = *task.lane;
    EncodeJob& job = task.job;
    switch (task.kind) {
    case Task::Kind::Prepare:
        job.prepared = PreparePictureJob(m_conversion, lane.ost, WorkspaceOf(lane, thread), job.job);
        if (lane.ost.video.subtitles) {
            std::lock_guard<std::mutex> lock(m_drawing);
            job.drawn = DrawSubtitleCopies(lane.ost, job.job, job.prepared.get());
        }
        // The encoder needs only the prepared picture: the decoder gets its picture back now
        // rather than after the pictures waiting for the encoder (7 MB less at 720p).
        job.job.source.reset();
        break;
    case Task::Kind::EncodePicture:
        task.packets = EncodePreparedCopies(lane.ost, job.job, job.ends, job.prepared.get(), job.drawn);
        job.prepared.reset();  // the encoder's picture goes back before the next is made
        job.drawn.clear();
        break;
    case Task::Kind::EncodeSound:
        task.packets = EncodeSamples(lane.ost, job.samples.get());
        job.samples.reset();
        break;
    }
}

void StageWork::Complete(Task& task)
{
    Lane& lane = *task.lane;
    if (task.kind == Task::Kind::Prepare) {
        --lane.preparing;
        const int64_t number = task.job.number;
        lane.prepared.emplace(number, std::move(task.job));
        return;
    }
    lane.done.emplace(task.job.number, std::move(task.packets));
    lane.encoding = false;
    if (lane.video)
        ++lane.nextToEncode;
}

// The caller's turn at the work while it waits: false when there is nothing it can take.
bool StageWork::HelpOnce(std::unique_lock<std::mutex>& lock, bool mayEncodePictures)
{
    Task task;
    if (!NextTask(m_workerCount, task, mayEncodePictures))
        return false;
    lock.unlock();
    Run(m_workerCount, task);
    lock.lock();
    Complete(task);
    m_workAdded.notify_all();  // what it finished may be a worker's next task
    return true;
}

void StageWork::Work(int thread)
{
    GiveWayToTheCaller();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closed) {
        Task task;
        if (!NextTask(thread, task, true)) {
            m_workAdded.wait(lock);
            continue;
        }
        // Taking it made room, or made room for a prepared picture: the caller may be waiting.
        lock.unlock();
        m_progress.notify_one();
        Run(thread, task);
        lock.lock();
        Complete(task);
        m_progress.notify_one();
        if (m_workerCount > 1)
            m_workAdded.notify_one();
    }
}

}  // namespace velmora
