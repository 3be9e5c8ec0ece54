#pragma once
// The engine's entry: one conversion from a command-line-style argument vector.
namespace velmora {

struct EngineHost;

// Result codes of EngineMain.
constexpr int kEngineNothingToDo = 0;  // no input or no output file, a fatal error, or a failed run
constexpr int kEngineStopped = 1;      // a stop request ended the run
constexpr int kEngineDone = 2;         // the transcode ran to its end

// Slot 0 is the program name; options are "-name" followed by their value where they take one;
// every other argument names an output file. Parses into a fresh conversion and runs it; the
// host's callback, pump and stop request serve that conversion alone. Several calls may run at
// once on different threads.
int EngineMain(int argc, const char* const argv[]);
int EngineMain(int argc, const char* const argv[], const EngineHost& host);

}  // namespace velmora
