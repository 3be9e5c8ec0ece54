/*
 * Keeps the host's two hooks and its stop request in process-wide variables, so they last until
 * replaced or cleared. Each hook is stored with its context, which is handed back on every call; a
 * null hook makes the call do nothing. The stop request is a pair of atomics, because a signal
 * handler may write them while the loop reads.
 */
#include "engine/progress_record.h"

#include <atomic>

namespace velmora {

namespace {

ProgressCallback g_progressCallback = nullptr;
void* g_progressContext = nullptr;
MessagePump g_messagePump = nullptr;
void* g_messagePumpContext = nullptr;
// Written from signal handlers too: must be lock-free.
std::atomic<int> g_stopFlag{0};
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is raised from signal handlers");

}  // namespace

void RegisterProgressCallback(ProgressCallback callback, void* context)
{
    g_progressCallback = callback;
    g_progressContext = context;
}

ProgressCallback RegisteredProgressCallback() { return g_progressCallback; }
void* RegisteredProgressContext() { return g_progressContext; }

void CallProgressCallback(ProgressRecord* record)
{
    if (g_progressCallback != nullptr)
        g_progressCallback(record, g_progressContext);
}

void RegisterMessagePump(MessagePump pump, void* context)
{
    g_messagePump = pump;
    g_messagePumpContext = context;
}

void PumpHostMessages()
{
    if (g_messagePump != nullptr)
        g_messagePump(g_messagePumpContext);
}

void RequestStop(int signalNumber)
{
    // The number goes in before the flag, so a reader that sees the flag raised also finds its
    // signal.
    g_stopSignal.store(signalNumber);
    g_stopFlag.store(1);
}
int StopFlag() { return g_stopFlag.load(); }
int StopSignal() { return g_stopSignal.load(); }
void ClearStopFlag()
{
    g_stopFlag.store(0);
    g_stopSignal.store(0);
}

}  // namespace velmora
