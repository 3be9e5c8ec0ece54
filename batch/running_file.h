#pragma once
// One file of a batch converting on a thread of its own: its job's Run, or its runs under a size
// limit, while the window's thread goes on taking events. The engine's figures are kept where
// the window's thread can read them at any time; the job itself belongs to the converting thread
// until ended() is true.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "engine/job/conversion_job.h"

namespace velmora {

class RunningFile {
public:
    // Starts converting with `job`'s settings (under `plan` when there is one). `onEnded` is
    // called on the converting thread once the job has returned; it must only hand the news to
    // the window's thread. The job outlives this object.
    // `onPacket` (optional) is called on the converting thread after every packet the engine
    // has read, with their count so far.
    RunningFile(ConversionJob& job, std::optional<SizePlan> plan, std::function<void()> onEnded,
        std::function<void(int64_t packets)> onPacket = nullptr);
    // Waits for the conversion (ask it to stop first to end it early).
    ~RunningFile();
    RunningFile(const RunningFile&) = delete;
    RunningFile& operator=(const RunningFile&) = delete;

    // From any thread: the conversion ends after its current packet.
    void RequestStop()
    {
        stopAsked_.store(true);
        job_.RequestStop();
    }
    bool stopAsked() const { return stopAsked_.load(); }

    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // The engine's latest report: pictures out, and output seconds (0 before the first).
    int64_t framesOut() const { return framesOut_.load(std::memory_order_relaxed); }
    double outputSeconds() const { return outputMicros_.load(std::memory_order_relaxed) / 1e6; }

    // Once ended(): the job's result (2 done, 1 stopped, 0 failed) and, under a plan, how the
    // tries went.
    int result() const { return result_; }
    const SizeLimitOutcome& outcome() const { return outcome_; }

private:
    static int Progress(ProgressRecord* record, void* context);
    static void Packet(void* context);
    void Convert(std::optional<SizePlan> plan);

    ConversionJob& job_;
    std::function<void()> onEnded_;
    std::function<void(int64_t)> onPacket_;
    int64_t packets_ = 0;  // the converting thread's
    std::atomic<bool> stopAsked_{false};
    std::atomic<int64_t> framesOut_{0};
    std::atomic<int64_t> outputMicros_{0};
    std::atomic<bool> ended_{false};
    int result_ = 0;
    SizeLimitOutcome outcome_;
    std::thread thread_;  // last: it starts once the members it uses exist
};

}  // namespace velmora
