#pragma once
// What the program that runs a conversion hands it: its callbacks and its stop request.
#include "engine/report/progress_record.h"

namespace velmora {

// Whether an output file that exists may be replaced, when "-y" was not given. A program that
// can ask its user (the console program on a terminal) gives an asker; without one the file is
// replaced after the question is printed, as the window's runs rely on.
enum class OverwriteAnswer { kYes, kNo, kCannotAsk };
using OverwriteAsker = OverwriteAnswer (*)(const char* fileName);

// What the program that runs a conversion gives it. Every part may stay empty.
struct EngineHost {
    ProgressCallback progress = nullptr;  // called with each progress record
    void* progress_context = nullptr;
    MessagePump pump = nullptr;  // called after every packet, on the converting thread
    void* pump_context = nullptr;
    OverwriteAsker overwrite_asker = nullptr;
    StopRequest* stop = nullptr;  // a request the host raises; null: the conversion's own
    // Decoder threads of the inputs when "-threads" asks for no more than one: 0 lets the
    // library use every core. Threading never changes what is decoded, so this only pins the
    // count where that is to be shown.
    int decoder_threads = 0;
};

}  // namespace velmora
