#pragma once
// Runs the console engine program as a child process, for what only a whole process shows:
// exit statuses and the split between standard output and standard error.
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

struct EngineProcessResult {
    int exitStatus = -1;  // -1 when the child did not exit normally
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs velmora-engine with the arguments (program name excluded).
EngineProcessResult RunEngineProgram(const std::vector<std::string>& arguments);

// Runs velmora-engine with its standard input, output and error on a pseudo-terminal, as when a
// user starts it in a terminal window, and types `typed` there; `err` then holds everything the
// terminal received.
EngineProcessResult RunEngineProgramOnTerminal(const std::vector<std::string>& arguments, const std::string& typed = "");

// Runs velmora-engine with `input` on its standard input (a pipe) and its output and error
// captured.
EngineProcessResult RunEngineProgramWithInput(const std::vector<std::string>& arguments, const std::string& input);

// How RunEngineChild sets up and drives the child.
struct EngineChildOptions {
    long long fileSizeLimit = -1;          // bytes (RLIMIT_FSIZE, SIGXFSZ ignored); -1: no limit
    long long memoryLimit = -1;            // bytes of address space (RLIMIT_AS); -1: no limit
    int signalToSend = 0;  // sent once, as soon as `sendSignalWhen` returns true
    // Polled every 10 ms while the child runs, with everything it has written so far.
    std::function<bool(const std::string& output)> sendSignalWhen;
    // Standard output and error on a pseudo-terminal instead of a pipe: the program then shows
    // its status line, which says how far the conversion has come.
    bool onTerminal = false;
};

struct EngineChildResult {
    int exitStatus = -1;  // -1 when the child did not exit normally
    int killedBy = 0;     // the signal that ended it, 0 when it exited
    bool signalSent = false;
    std::string err;  // standard error and output, read through a pipe (no file-size limit)
};

// Runs velmora-engine as a child under the limits of `options`.
EngineChildResult RunEngineChild(const std::vector<std::string>& arguments, const EngineChildOptions& options);

// Whether the terminal output of a run shows a status line with more than `frames` pictures
// coded: a condition to stop a run on once it has written something.
bool StatusShowsPicturesCoded(const std::string& output, int frames = 0);

// Captures what the engine writes to standard error (and output) while `action` runs in this
// process.
std::string CapturedStderr(void (*action)(void*), void* context);

}  // namespace velmora::test
