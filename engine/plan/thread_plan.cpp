/*
 * Picture size sets a ceiling on each kind of thread, and the CPU count then picks a number within
 * it.
 */
#include "engine/plan/thread_plan.h"

#include <algorithm>

namespace velmora {

ThreadPlan PlanThreads(int cpus, long long sourcePixels, bool pipelineAllowed)
{
    cpus = std::max(cpus, 1);
    const long long pixels = std::max(sourcePixels, 0LL);
    const int usefulDecoders =
        static_cast<int>(std::clamp(pixels / kPixelsPerDecoderThread, 1LL, static_cast<long long>(kMostDecoderThreads)));
    // Needs no lower clamp: with pixels never negative this is at least 2, so the clamp to it
    // below has ordered bounds.
    const int usefulWorkers =
        static_cast<int>(std::min(2 + pixels / kPixelsPerExtraWorker, static_cast<long long>(kMostStageWorkers)));
    ThreadPlan plan;
    plan.pipeline = pipelineAllowed && cpus > 1;
    if (plan.pipeline) {
        // The caller and one worker keep two CPUs busy; the decoder gets what is left beyond them.
        plan.stageWorkers = std::clamp(cpus - 1, 1, usefulWorkers);
        plan.decoderThreads = std::clamp(cpus - 2, 1, usefulDecoders);
    } else {
        plan.decoderThreads = std::clamp(cpus, 1, usefulDecoders);
    }
    // A lone decoder thread adds nothing to the count: 320x240 on 15 CPUs gives 1 + 2 workers = 3.
    // 1080p on 4 CPUs gives 1 + 3 + 2 = 6, cut to 4.
    plan.cpus = std::min(cpus, 1 + plan.stageWorkers + (plan.decoderThreads > 1 ? plan.decoderThreads : 0));
    return plan;
}

}  // namespace velmora
