#pragma once
// Result codes, time units and constants shared by the media detector and the playback graph.
// The codes keep the values the callers were written against: 0 is success, positive values
// are partial successes, negative values are failures (tested with Succeeded / Failed).
#include <cstdint>

namespace velmora {

using HResult = std::int32_t;

// Media times on the graph side: 100-nanosecond units. The detector speaks seconds.
using ReferenceTime = std::int64_t;
constexpr ReferenceTime kUnitsPerSecond = 10000000;

// Success and partial success.
constexpr HResult kHrOk = 0;
constexpr HResult kHrFalse = 1;
constexpr HResult kHrVideoNotRendered = 0x00040257;   // a video stream could not be decoded
constexpr HResult kHrAudioNotRendered = 0x00040258;   // an audio stream could not be decoded
constexpr HResult kHrStateIntermediate = 0x00040237;  // GetState: the change is still under way

// Failures.
constexpr HResult kHrNotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult kHrNoInterface = static_cast<HResult>(0x80004002);  // e.g. no video window
constexpr HResult kHrAbort = static_cast<HResult>(0x80004004);        // GetEvent: no event left
constexpr HResult kHrPointer = static_cast<HResult>(0x80004003);
constexpr HResult kHrFail = static_cast<HResult>(0x80004005);
constexpr HResult kHrUnexpected = static_cast<HResult>(0x8000FFFF);  // no file loaded
constexpr HResult kHrInvalidArg = static_cast<HResult>(0x80070057);
constexpr HResult kHrOutOfMemory = static_cast<HResult>(0x8007000E);
constexpr HResult kHrFileNotFound = static_cast<HResult>(0x80070002);
constexpr HResult kHrAccessDenied = static_cast<HResult>(0x80070005);
constexpr HResult kHrWriteFault = static_cast<HResult>(0x8007001D);        // bitmap file not written
constexpr HResult kHrCannotRender = static_cast<HResult>(0x80040218);      // no stream can be decoded
constexpr HResult kHrUnknownFileType = static_cast<HResult>(0x80040240);   // not a media file
constexpr HResult kHrInvalidMediaType = static_cast<HResult>(0x80040200);  // wrong stream type
constexpr HResult kHrNotConnected = static_cast<HResult>(0x80040209);      // graph has no file

inline bool Succeeded(HResult hr) { return hr >= 0; }
inline bool Failed(HResult hr) { return hr < 0; }

// Graph states, as GetState reports them.
enum GraphState : long { kStateStopped = 0, kStatePaused = 1, kStateRunning = 2 };

// Graph events. Playback complete is the one the callers act on.
constexpr long kEventComplete = 1;

// Seeking capabilities (CheckCapabilities) and positioning flags (SetPositions).
enum SeekingCapability : unsigned {
    kCanSeekAbsolute = 0x1,
    kCanSeekForwards = 0x2,
    kCanSeekBackwards = 0x4,
    kCanGetCurrentPos = 0x8,
    kCanGetStopPos = 0x10,
    kCanGetDuration = 0x20,
};
enum PositioningFlag : unsigned {
    kNoPositioning = 0x0,
    kAbsolutePositioning = 0x1,
    kRelativePositioning = 0x2,
};

}  // namespace velmora
