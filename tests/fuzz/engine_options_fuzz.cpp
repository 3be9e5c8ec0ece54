// Feeds the engine's argument parser with arbitrary argument vectors, one argument per line of
// the input. Parsing runs the option handlers and sets up the output files and their encoders
// (nothing is written to disk before a run starts); the run itself is not started. Inputs are
// never opened: every "-i" or "-grab" value is replaced by a name that does not exist, so the
// fuzzer cannot make the engine read devices or files of this machine.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/conversion.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/options/engine_options.h"
#include "engine/engine_run.h"
#include "engine/options/option_table.h"

namespace {

constexpr size_t kMostArguments = 64;

std::vector<std::string> ArgumentsOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments = {"velmora-engine"};
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < kMostArguments; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            arguments.push_back(current);
            current.clear();
        } else if (c != '\0') {
            current += c;
        }
    }
    if (!current.empty() && arguments.size() < kMostArguments)
        arguments.push_back(current);
    for (size_t i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-i" || arguments[i] == "-grab")
            arguments[i + 1] = "/nonexistent/velmora-fuzz-input";
    return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> arguments = ArgumentsOf(data, size);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // A fresh conversion per input, closed with whatever parsing opened, as in EngineMain.
    velmora::Conversion conversion;
    try {
        velmora::ParseOptions(
            conversion, static_cast<int>(arguments.size()), argv.data(), velmora::EngineOptionTable());
    } catch (const velmora::EngineFatalError&) {
        // A refused value ends the call, as it does in EngineMain.
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
