#pragma once
// Planning a conversion to fit a size limit (an MMS carrier's limit, say): from the limit and
// the length of the range, the audio mode, frame rate, frame size and video bit rate that fill
// the limit without passing it. Used by the conversion front end; plain arithmetic, no I/O.
#include <cstdint>
#include <string>

#include "engine/plan/output_codecs.h"

namespace velmora {

// What the user chose, and the limit.
struct SizePlanRequest {
    int64_t limitBytes = 0;  // the limit (1 KB = 1000 bytes, as carriers count)
    double seconds = 0;      // length of the range to convert
    int width = 0;           // chosen frame size (a size the codec accepts)
    int height = 0;
    bool mpeg4 = false;    // chosen codec: MPEG-4, else H.263
    double frameRate = 0;  // chosen frame rate
    int audioKbps = 0;     // chosen audio bit rate, kbit/s (the codec takes its nearest mode)
    SoundCodecId audioCodec = SoundCodecId::AmrNb;
};

// One sound mode as the plan uses it (output_codecs.h).
using AmrMode = AudioMode;

struct SizePlan {
    bool fits = false;  // false: even the smallest plan passes the limit
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int videoKbps = 0;  // for "-b"
    AmrMode audio{};    // audio mode; audio.argumentKbps goes to "-ab"
    SoundCodecId audioCodec = SoundCodecId::AmrNb;
    int64_t limitBytes = 0;
    int64_t audioBytes = 0;          // what the audio track will take
    int64_t overheadBytes = 0;       // container estimate
    int64_t videoBudgetBytes = 0;    // what the video track may take
    int64_t smallestLimitBytes = 0;  // the smallest limit the file could meet (smallest plan)
};

// Plans the conversion. With fits false, the other fields describe the smallest plan.
SizePlan PlanForSize(const SizePlanRequest& request);

// Video bit rate for another try after a file of writtenBytes came out over the limit: the rate
// scaled by what the video may take over what it took, with a margin; never above rate - 1.
// 0 when no lower rate is left.
int LowerVideoRate(const SizePlan& plan, int videoKbps, int64_t writtenBytes);

// Video bit rate for another try after a file of writtenBytes came out far under the limit: the
// rate scaled by what the video may take over what it took, with a margin.
int RaiseVideoRate(const SizePlan& plan, int videoKbps, int64_t writtenBytes);

// True when a file of writtenBytes fills too little of the plan's limit to be left as it is.
bool FarUnderLimit(const SizePlan& plan, int64_t writtenBytes);

// The next smaller plan for a file whose encoder could not come down to the planned rate (its
// coarsest quantiser still gives more): one frame rate lower, or at the lowest rate one frame
// size smaller, with the lowest audio mode and the video rate the limit then leaves.
// False, with the plan unchanged, when it is already the smallest or leaves no video rate.
bool StepDownPlan(SizePlan& plan, double seconds);

// The next smaller plan for a file whose encoder wrote `measuredVideoKbps` where it was asked for
// less: steps down (frame rate, then size, with the lowest audio mode) until the video rate the
// limit leaves is above what the encoder's coarsest quantiser will write there, reckoned from
// the measured rate by pixels per second. False, with the plan unchanged, when no smaller plan
// gets there.
bool StepDownPlanToMeasuredFloor(SizePlan& plan, double seconds, double measuredVideoKbps);

// "Fits 300 KB: 176 x 144, 12.5 fps, 41 kbps video, 4.75 kbps audio".
std::string DescribeSizePlan(const SizePlan& plan);

// "300 KB", "1 MB", "1500 KB".
std::string LimitText(int64_t limitBytes);

// The lowest video bit rate still worth watching at that size and rate, kbit/s.
double WatchableFloorKbps(int width, int height, double frameRate);

// Container bytes beyond the coded audio and video, estimated.
int64_t ContainerOverheadBytes(double seconds, double frameRate);

// Bytes of the sound over the length: whole 20 ms frames for AMR, the rate for AAC.
int64_t AudioBytes(const AmrMode& mode, double seconds);

}  // namespace velmora
