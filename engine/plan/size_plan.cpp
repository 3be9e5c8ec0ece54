#include "engine/plan/size_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/c_locale_numbers.h"
#include "engine/plan/frame_size_rules.h"

namespace velmora {

namespace {

// The plan fills this share of the limit: rate control lands within a few percent of its
// target, and a file over the limit costs a whole new conversion.
constexpr double kFillShare = 0.95;
// Below this share of the limit a file is converted once more at a higher rate.
constexpr double kLowestFill = 0.85;

// What the AAC encoder writes over its rate, with the sample tables of its 1024-sample frames.
constexpr double kAacOvershoot = 1.05;

// Frame rates the plan steps down through, below the chosen one, to a slide show of one picture
// a second: one that plays beats no file at all.
constexpr double kLowerFrameRates[] = {15.0, 12.5, 10.0, 7.5, 5.0, 3.0, 2.0, 1.0};
// Below this rate motion turns into a slide show: a smaller picture is shown first.
constexpr double kLowestRateBeforeShrinking = 10.0;

// Frame sizes the plan steps down through, largest first; all of them suit both codecs.
constexpr FrameSize kSmallerSizes[] = {
    {352, 288},
    {320, 240},
    {240, 180},
    {176, 144},
    {160, 120},
    {128, 96},
};

// Watchable floor, measured with "bench_size_limit floor" (H.263 at 12.5 fps, a panning scene
// and the same with grain, 128 x 96 to 352 x 288, rates from 0.02 to 0.25 bits per pixel):
// below about 0.07 bits per pixel the encoder sits at its coarsest quantiser, no longer holds
// the rate and the picture breaks into blocks; from 0.10 it holds the rate within 10 % and the
// PSNR is within 1 dB of where more bits stop helping. Small pictures need a little more per
// pixel (headers and motion vectors per frame), hence the fixed part per frame.
constexpr double kFloorBitsPerPixel = 0.08;
constexpr double kFloorBitsPerFrame = 300.0;

// Container estimate, fitted to 3GP files this engine writes (10 s and 60 s, 5 to 25 fps):
// the header boxes, then the sample tables (size, chunk offset, chunk map) per video frame and
// per second of interleaved audio.
constexpr int64_t kContainerFixedBytes = 1200;
constexpr double kContainerBytesPerVideoFrame = 12.5;
constexpr double kContainerBytesPerSecond = 12.0;

int IndexOf(const SoundCodecRow& codec, const AmrMode& mode)
{
    for (size_t i = 0; i < codec.modes.size(); ++i)
        if (codec.modes[i].bitsPerSecond == mode.bitsPerSecond)
            return static_cast<int>(i);
    return static_cast<int>(codec.modes.size()) - 1;
}

std::vector<double> FrameRateLadder(double chosen)
{
    std::vector<double> rates{chosen};
    for (double rate : kLowerFrameRates)
        if (rate < chosen - 0.01)
            rates.push_back(rate);
    return rates;
}

std::vector<FrameSize> SizeLadder(int width, int height)
{
    std::vector<FrameSize> sizes{FrameSize{width, height}};
    for (const FrameSize& row : kSmallerSizes)
        if (row.width <= width && row.height <= height && row.width * row.height < width * height)
            sizes.push_back(FrameSize{row.width, row.height});
    return sizes;
}

// Fills the plan's byte figures and video rate for one candidate; true when the video rate
// reaches the floor there.
bool TryCandidate(const SizePlanRequest& request, FrameSize size, double rate, const AmrMode& mode, SizePlan& plan)
{
    plan.width = size.width;
    plan.height = size.height;
    plan.frameRate = rate;
    plan.audio = mode;
    plan.audioBytes = AudioBytes(mode, request.seconds);
    plan.overheadBytes = ContainerOverheadBytes(request.seconds, rate);
    const double target = static_cast<double>(request.limitBytes) * kFillShare;
    plan.videoBudgetBytes = static_cast<int64_t>(target) - plan.audioBytes - plan.overheadBytes;
    const double kbps = plan.videoBudgetBytes > 0 ? plan.videoBudgetBytes * 8.0 / request.seconds / 1000.0 : 0.0;
    // "-b" takes whole kbit/s: the nearest one while the file stays within its share of the
    // limit plus half the margin, else the one below.
    const double roundedBytes = std::round(kbps) * 1000.0 / 8.0 * request.seconds;
    const double ceiling = static_cast<double>(request.limitBytes) * (1.0 + kFillShare) / 2.0;
    plan.videoKbps = static_cast<int>(
        roundedBytes + plan.audioBytes + plan.overheadBytes <= ceiling ? std::round(kbps) : std::floor(kbps));
    return plan.videoKbps >= 1 && kbps >= WatchableFloorKbps(size.width, size.height, rate);
}

}  // namespace

double WatchableFloorKbps(int width, int height, double frameRate)
{
    return (kFloorBitsPerPixel * width * height + kFloorBitsPerFrame) * frameRate / 1000.0;
}

int64_t ContainerOverheadBytes(double seconds, double frameRate)
{
    const double frames = std::ceil(seconds * frameRate);
    return kContainerFixedBytes +
        static_cast<int64_t>(std::ceil(frames * kContainerBytesPerVideoFrame + seconds * kContainerBytesPerSecond));
}

int64_t AudioBytes(const AmrMode& mode, double seconds)
{
    if (mode.frameBytes == 0) {
        // AAC: the rate, with what its encoder writes over it on short files.
        return static_cast<int64_t>(std::ceil(mode.bitsPerSecond / 8.0 * seconds * kAacOvershoot));
    }
    // 3GP files store AMR in 20 ms frames; the last one is whole.
    const int64_t frames = static_cast<int64_t>(std::ceil(seconds * 50.0 - 1e-9));
    return frames * mode.frameBytes;
}

SizePlan PlanForSize(const SizePlanRequest& request)
{
    SizePlan plan;
    plan.limitBytes = request.limitBytes;
    const double seconds = std::max(request.seconds, 0.01);
    SizePlanRequest r = request;
    r.seconds = seconds;

    const std::vector<FrameSize> sizes = SizeLadder(r.width, r.height);
    const SoundCodecRow& sound = SoundCodecOf(r.audioCodec);
    const AmrMode& chosenMode = NearestAudioMode(sound, r.audioKbps);
    const AmrMode& lowestMode = sound.modes.back();
    const int modeCount = static_cast<int>(sound.modes.size());
    plan.audioCodec = r.audioCodec;

    // The smallest plan: smallest size, lowest rate, lowest audio mode, video at its floor.
    const FrameSize smallest = sizes.back();
    const double lowestRate = FrameRateLadder(r.frameRate).back();
    const double floorBytes = WatchableFloorKbps(smallest.width, smallest.height, lowestRate) * 1000.0 / 8.0 * seconds;
    const double smallestTotal =
        (AudioBytes(lowestMode, seconds) + ContainerOverheadBytes(seconds, lowestRate) + floorBytes) / kFillShare;
    plan.smallestLimitBytes = static_cast<int64_t>(std::ceil(smallestTotal / 1000.0)) * 1000;

    bool first = true;
    for (size_t s = 0; s < sizes.size(); ++s) {
        const bool lastSize = s + 1 == sizes.size();
        for (double rate : FrameRateLadder(r.frameRate)) {
            if (!lastSize && !first && rate < kLowestRateBeforeShrinking - 0.01)
                break;
            if (first) {
                // At the chosen size and rate the audio gives way first, one mode at a time.
                for (int m = IndexOf(sound, chosenMode); m < modeCount; ++m)
                    if (TryCandidate(r, sizes[s], rate, sound.modes[static_cast<size_t>(m)], plan))
                        return plan.fits = true, plan;
                first = false;
                continue;
            }
            if (TryCandidate(r, sizes[s], rate, lowestMode, plan))
                return plan.fits = true, plan;
        }
    }
    // Nothing reaches the floor: the smallest plan, which fits as long as its bytes do.
    TryCandidate(r, smallest, lowestRate, lowestMode, plan);
    plan.fits = plan.smallestLimitBytes <= r.limitBytes && plan.videoKbps >= 1;
    return plan;
}

bool StepDownPlan(SizePlan& plan, double seconds)
{
    FrameSize size{plan.width, plan.height};
    double rate = plan.frameRate;
    const auto lowerRate = [&rate] {
        for (double lower : kLowerFrameRates) {
            if (lower < rate - 0.01) {
                rate = lower;
                return true;
            }
        }
        return false;
    };
    const auto smallerSize = [&size] {
        for (const FrameSize& smaller : kSmallerSizes) {
            if (smaller.width <= size.width && smaller.height <= size.height &&
                smaller.width * smaller.height < size.width * size.height) {
                size = smaller;
                return true;
            }
        }
        return false;
    };
    // Down to the slide-show rate the motion goes first; below it a smaller picture, and only
    // at the smallest picture the rate again, to one picture a second.
    const bool motionLeft = rate > kLowestRateBeforeShrinking + 0.01;
    const bool stepped = motionLeft ? lowerRate() : (smallerSize() || lowerRate());
    if (!stepped)
        return false;
    SizePlanRequest request;
    request.limitBytes = plan.limitBytes;
    request.seconds = std::max(seconds, 0.01);
    SizePlan smaller = plan;
    TryCandidate(request, size, rate, SoundCodecOf(plan.audioCodec).modes.back(), smaller);
    if (smaller.videoKbps < 1)
        return false;
    plan = smaller;
    return true;
}

bool StepDownPlanToMeasuredFloor(SizePlan& plan, double seconds, double measuredVideoKbps)
{
    // At the coarsest quantiser an encoder spends about the same bits per pixel whatever the
    // size and rate; a tenth more leaves the rate control room to work.
    constexpr double kHeadroom = 1.1;
    const double measuredPixelsPerSecond = static_cast<double>(plan.width) * plan.height * plan.frameRate;
    SizePlan candidate = plan;
    while (StepDownPlan(candidate, seconds)) {
        const double pixelsPerSecond = static_cast<double>(candidate.width) * candidate.height * candidate.frameRate;
        const double floorKbps = measuredVideoKbps * pixelsPerSecond / measuredPixelsPerSecond;
        if (candidate.videoKbps >= floorKbps * kHeadroom) {
            plan = candidate;
            return true;
        }
    }
    return false;
}

bool FarUnderLimit(const SizePlan& plan, int64_t writtenBytes)
{
    return static_cast<double>(writtenBytes) < static_cast<double>(plan.limitBytes) * kLowestFill;
}

int RaiseVideoRate(const SizePlan& plan, int videoKbps, int64_t writtenBytes)
{
    if (!FarUnderLimit(plan, writtenBytes))
        return videoKbps;
    const double target = static_cast<double>(plan.limitBytes) * kFillShare;
    const double videoTaken = static_cast<double>(writtenBytes - plan.audioBytes - plan.overheadBytes);
    if (videoTaken <= 0)
        return videoKbps;
    const double videoBudget = target - static_cast<double>(plan.audioBytes + plan.overheadBytes);
    return std::max(videoKbps, static_cast<int>(std::floor(videoKbps * videoBudget / videoTaken * 0.98)));
}

int LowerVideoRate(const SizePlan& plan, int videoKbps, int64_t writtenBytes)
{
    const double target = static_cast<double>(plan.limitBytes) * kFillShare;
    const double videoTaken = static_cast<double>(writtenBytes - plan.audioBytes - plan.overheadBytes);
    const double over = static_cast<double>(writtenBytes) - target;
    int lower = videoKbps - 1;
    if (videoTaken > 0 && over > 0) {
        const double share = (videoTaken - over) / videoTaken;
        lower = std::min(lower, static_cast<int>(std::floor(videoKbps * share * 0.98)));
    }
    return std::max(lower, 0);
}

std::string LimitText(int64_t limitBytes)
{
    const int64_t kb = limitBytes / 1000;
    if (kb >= 1000 && kb % 1000 == 0)
        return FormatC("%lld MB", static_cast<long long>(kb / 1000));
    return FormatC("%lld KB", static_cast<long long>(kb));
}

std::string DescribeSizePlan(const SizePlan& plan)
{
    return FormatC("Fits %s: %d x %d, %g fps, %d kbps video, %g kbps audio", LimitText(plan.limitBytes).c_str(),
        plan.width, plan.height, plan.frameRate, plan.videoKbps, plan.audio.bitsPerSecond / 1000.0);
}

}  // namespace velmora
