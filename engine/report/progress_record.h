#pragma once
// What the engine hands its host while a conversion runs: the progress record and callback, the
// message pump, and the stop request.
#include <atomic>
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

// The host's message pump, called by the transcode loop after every packet so that a window
// stays alive (and can request a stop). Null = none (the console program).
using MessagePump = void (*)(void* context);

// Asks a conversion to end after the current packet. Raised from any thread, from a signal
// handler (give its number) and re-entrantly from the message pump; lock-free for that.
class StopRequest {
public:
    void Request(int signalNumber = 0)
    {
        m_signal.store(signalNumber);
        m_flag.store(1);
    }
    int Flag() const { return m_flag.load(); }      // 0, or 1 after a request
    int Signal() const { return m_signal.load(); }  // the signal that asked, 0 for none
    void Clear()
    {
        m_flag.store(0);
        m_signal.store(0);
    }

private:
    std::atomic<int> m_flag{0};
    std::atomic<int> m_signal{0};
    static_assert(std::atomic<int>::is_always_lock_free, "the stop request is raised from signal handlers");
};

}  // namespace velmora
