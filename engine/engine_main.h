#pragma once
// The engine's entry: one conversion from a command-line-style argument vector.
namespace velmora {

// Result codes of EngineMain.
constexpr int kEngineNothingToDo = 0;  // no input or no output file, a fatal error, or a failed run
constexpr int kEngineStopped = 1;      // a stop request ended the run
constexpr int kEngineDone = 2;         // the transcode ran to its end

// Slot 0 is the program name; options are "-name" followed by their value where they take one;
// every other argument names an output file. Not re-entrant: the engine's state is process-wide.
int EngineMain(int argc, const char* const argv[]);

// Whether an output file that exists may be replaced, when "-y" was not given. A program that
// can ask its user (the console program on a terminal) registers an asker; without one the
// file is replaced after the question is printed, as the window's runs rely on.
enum class OverwriteAnswer { kYes, kNo, kCannotAsk };
using OverwriteAsker = OverwriteAnswer (*)(const char* fileName);
void SetOverwriteAsker(OverwriteAsker asker);

}  // namespace velmora
