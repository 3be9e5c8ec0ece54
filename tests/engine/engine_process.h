#pragma once
// Runs the console engine program as a child process, for what only a whole process shows:
// exit statuses and the split between standard output and standard error.
#include <string>
#include <vector>

namespace velmora::test {

struct EngineProcessResult {
    int exitStatus = -1;   // -1 when the child did not exit normally
    std::string out;       // standard output
    std::string err;       // standard error
};

// Runs velmora-engine with the arguments (program name excluded).
EngineProcessResult RunEngineProgram(const std::vector<std::string>& arguments);

// Runs velmora-engine with its standard error (and output) on a pseudo-terminal, as when a
// user starts it in a terminal window; `err` then holds everything the terminal received.
EngineProcessResult RunEngineProgramOnTerminal(const std::vector<std::string>& arguments);

// Captures what the engine writes to standard error (and output) while `action` runs in this
// process.
std::string CapturedStderr(void (*action)(void*), void* context);

}  // namespace velmora::test
