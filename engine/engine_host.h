#pragma once
// What the program that runs a conversion hands it: its callbacks and its stop request.
#include "engine/report/progress_record.h"

namespace velmora {

// Whether an output file that exists may be replaced, when "-y" was not given. A program that
// can ask its user (the console program on a terminal) gives an asker; without one the file is
// replaced after the question is printed, as the window's runs rely on.
enum class OverwriteAnswer { kYes, kNo, kCannotAsk };
using OverwriteAsker = OverwriteAnswer (*)(const char* fileName);

// What "-loudness" found of the source's sound, for the host to show beside the file.
struct LoudnessReport {
    bool measured = false;
    double source_lufs = 0;       // integrated loudness of the converted range, as the phone gets it
    double source_peak_dbtp = 0;  // its true peak
    double gain_db = 0;           // the gain given; 0 when left as it is
    bool left_as_is = false;      // silent or nearly: nothing was changed
};

// What the program that runs a conversion gives it. Every part may stay empty.
struct EngineHost {
    ProgressCallback progress = nullptr;  // called with each progress record
    void* progress_context = nullptr;
    MessagePump pump = nullptr;  // called after every packet, on the converting thread
    void* pump_context = nullptr;
    OverwriteAsker overwrite_asker = nullptr;
    StopRequest* stop = nullptr;  // a request the host raises; null: the conversion's own
    // Decoder threads of the inputs when "-threads" asks for no more than one: 0 lets the
    // engine choose from the CPUs the process may use. Threading never changes what is decoded,
    // so this only pins the count where that is to be shown.
    int decoder_threads = 0;
    // CPUs this conversion may keep busy, for a host that runs several at once and shares the
    // CPUs out among them: the decoders' threads, the stage workers and whether to run a
    // pipeline at all follow it. 0: every CPU the process may use (base/usable_cpus.h); never
    // more than those.
    int cpus = 0;
    LoudnessReport* loudness = nullptr;  // filled when "-loudness" has measured the sound
    // The conversion's messages, each with its level (0 errors, 1 information, 2 and more
    // detail), instead of standard error: a host that runs several conversions keeps each one's
    // apart. Called on the converting thread and on the libraries' decoding threads.
    void (*messages)(void* context, int level, const char* text) = nullptr;
    void* messages_context = nullptr;
};

}  // namespace velmora
