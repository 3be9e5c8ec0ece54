#pragma once
// What the engine hands its host while it runs: the progress record and callback, the message
// pump, and the stop request. All of it is engine-wide and survives the option reset.
#include <cstdint>

namespace velmora {

// Filled just before each progress callback and passed by address.
struct ProgressRecord {
    int64_t frames_out;      // pictures handed to the first video encoder, duplicates included
    double time_seconds;     // output time; 1e10 while no output stream has a positive time
    int64_t size_kb;         // bytes written to output file 0 so far / 1024
    int64_t packets_read;    // packets read from the input files so far: a seek shows as few
    char report_text[2048];  // the status line (at most 1023 characters), NUL-terminated
};

// The result is ignored.
using ProgressCallback = int (*)(ProgressRecord* record, void* context);

// Stores the callback and its context until replaced; null callback = none is called.
void RegisterProgressCallback(ProgressCallback callback, void* context);
ProgressCallback RegisteredProgressCallback();
void* RegisteredProgressContext();
// Calls the registered callback, if any.
void CallProgressCallback(ProgressRecord* record);

// The host's message pump, called by the transcode loop after every packet so that a window
// stays alive (and can request a stop). Null = none (the console program).
using MessagePump = void (*)(void* context);
void RegisterMessagePump(MessagePump pump, void* context);
void PumpHostMessages();

// Raises the stop flag; the transcode loop ends after the current packet. Safe to call from a
// signal handler (give its number) and re-entrantly from the message pump.
void RequestStop(int signalNumber = 0);
int StopFlag();        // 0, or 1 after a stop request
int StopSignal();      // the signal that asked for the stop, 0 for none
void ClearStopFlag();  // the transcode loop clears it when it starts

}  // namespace velmora
