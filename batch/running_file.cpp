/*
 * Converts one job on a thread of its own: the constructor hooks the job's callbacks to this
 * object before starting Convert, and the destructor joins that thread before unhooking them.
 */
#include "batch/running_file.h"

#include <utility>

namespace velmora {

RunningFile::RunningFile(ConversionJob& job, std::optional<SizePlan> plan, std::function<void()> onEnded,
    std::function<void(int64_t packets)> onPacket)
    : job_(job), onEnded_(std::move(onEnded)), onPacket_(std::move(onPacket))
{
    // The window's thread never runs this job's engine: its events are not pumped from here.
    job_.SetMessagePump(onPacket_ ? &RunningFile::Packet : nullptr, this);
    job_.SetProgressCallback(&RunningFile::Progress, this);
    thread_ = std::thread([this, plan = std::move(plan)] { Convert(plan); });
}

RunningFile::~RunningFile()
{
    // Until the join returns, the job can still call Progress and Packet with this object as
    // context.
    if (thread_.joinable())
        thread_.join();
    job_.SetProgressCallback(nullptr, nullptr);
    job_.SetMessagePump(nullptr, nullptr);
}

int RunningFile::Progress(ProgressRecord* record, void* context)
{
    auto* self = static_cast<RunningFile*>(context);
    if (!self || !record)
        return 0;
    self->framesOut_.store(record->frames_out, std::memory_order_relaxed);
    // A NaN fails both tests and leaves the last figure standing; below 1e9 the product fits
    // int64_t, so 2.5 s is kept as 2500000.
    if (record->time_seconds >= 0 && record->time_seconds < 1e9)
        self->outputMicros_.store(static_cast<int64_t>(record->time_seconds * 1e6), std::memory_order_relaxed);
    return 0;
}

void RunningFile::Packet(void* context)
{
    auto* self = static_cast<RunningFile*>(context);
    self->onPacket_(++self->packets_);
}

void RunningFile::Convert(std::optional<SizePlan> plan)
{
    result_ = plan ? job_.RunWithinSizeLimit(*plan, &outcome_) : job_.Run();
    // Must follow the writes to result_ and outcome_: this release pairs with the acquire in
    // ended(), so a thread that reads true also sees both.
    ended_.store(true, std::memory_order_release);
    if (onEnded_)
        onEnded_();
}

}  // namespace velmora
