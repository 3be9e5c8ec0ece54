#pragma once
// How many threads one conversion runs, from the CPUs it may keep busy and the size of its
// source's pictures. A thread earns its place only where its share of the work outweighs the
// hand-overs it brings: a decoder's frame threads pay off on large pictures and cost more than
// they give on small ones (a 320x240 MPEG-4 source on 15 CPUs took 2.2 times the CPU time of one
// thread, and longer in wall time than on 3), and stage workers beyond two only wait for one
// another when the pictures are small. Plain arithmetic, for the engine and for a batch that
// shares the CPUs out among several conversions.
namespace velmora {

struct ThreadPlan {
    bool pipeline = false;   // the stages run on workers beside the caller's thread
    int decoderThreads = 1;  // frame threads of a video decoder
    int stageWorkers = 0;    // pipeline workers (0 without the pipeline)
    // CPUs the conversion keeps busy at most: its caller, its workers, its decoder threads.
    int cpus = 1;
};

// Source pixels (width x height) per decoder frame thread: a 1080p source gets 13, 720p 6,
// anything up to about 640x480 one.
constexpr int kPixelsPerDecoderThread = 150'000;
// Source pixels per stage worker beyond the first two.
constexpr int kPixelsPerExtraWorker = 500'000;
// The most threads of each kind: as libavcodec caps its own choice of frame threads, and what
// the stages can use at once (the pictures prepared side by side and the two encoders).
constexpr int kMostDecoderThreads = 16;
constexpr int kMostStageWorkers = 6;

// `cpus` at least 1; `sourcePixels` 0 when unknown (taken as small); `pipelineAllowed` false
// where the run must stay on one thread for its options.
ThreadPlan PlanThreads(int cpus, long long sourcePixels, bool pipelineAllowed);

}  // namespace velmora
