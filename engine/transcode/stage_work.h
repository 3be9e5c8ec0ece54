#pragma once
// The pipeline's stages for every encoded stream of a run: pictures cropped or scaled, then
// encoded; sound encoded. Worker threads do them (StageWorkers, encode_pipeline.h: one fewer than
// the conversion's CPUs, fewer on small pictures), and the caller's thread joins in whenever it is ahead of them (its queue
// full, or waiting for packets), so that the run keeps as many threads busy as it has CPUs. With a
// thread per stage, the system left the run's threads queued behind one another while a core
// stood idle: on two cores bench_engine's two jobs took 3 and 9 % longer that way
// (bench/engine/core_idle.py shows where a core idles).
//
// Each stream is a lane: its jobs are numbered in the order they are submitted, its pictures are
// prepared side by side and encoded one at a time in their numbers' order, its sound frames
// encoded one at a time in order; the packets each job gave are taken out by its number.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/transcode/transcode_state.h"
#include "engine/transcode/video_path.h"

namespace velmora {

struct Conversion;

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

class StageWork {
public:
    // A lane for every encoded video or sound stream of the run; the workers start at once.
    explicit StageWork(TranscodeRun& run);
    // Stops the workers; jobs not done yet are dropped.
    ~StageWork();

    StageWork(const StageWork&) = delete;
    StageWork& operator=(const StageWork&) = delete;

    bool Empty() const { return m_lanes.empty(); }

    // The lane of `ost`, or -1 when the stream is not encoded here.
    int LaneOf(const OutputStreamState& ost) const;
    OutputStreamState& Stream(int lane) const;

    // Queues a job on the lane and returns its number. While the lane holds its few jobs, the
    // caller does queued work itself: memory stays bounded whatever the source's length.
    int64_t Submit(int lane, EncodeJob job);
    bool Full(int lane);

    // The packets job `number` of the lane gave, once it is done; false while it is not. When
    // asked to wait, the caller does queued work meanwhile.
    bool Take(int lane, int64_t number, bool wait, std::vector<PacketPtr>& packets);

private:
    struct Lane;
    struct Task;

    bool NextTask(int thread, Task& task, bool mayEncodePictures);
    void Run(int thread, Task& task);
    void Complete(Task& task);
    bool HelpOnce(std::unique_lock<std::mutex>& lock, bool mayEncodePictures);
    void Work(int thread);
    PictureWorkspace& WorkspaceOf(Lane& lane, int thread);

    Conversion& m_conversion;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    const int m_workerCount;
    std::mutex m_mutex;
    std::condition_variable m_workAdded;  // for the workers
    std::condition_variable m_progress;   // for the caller
    bool m_closed = false;
    std::mutex m_drawing;                // one subtitle renderer per stream; what it draws depends on the time alone
    std::vector<std::thread> m_workers;  // last: they start once the members they use exist
};

}  // namespace velmora
