#pragma once
// The engine's option table: one row per option, in help order, ended by a row with an empty
// name. The parser stores values straight into the conversion's option members
// (engine_options.h) or calls the row's handler. The table itself is constant data.
#include <string>

#include "engine/options/engine_options.h"

namespace velmora {

struct Conversion;

// Flag bits of a row.
constexpr int kOptHasArg = 0x001;  // takes the next argument as its value
constexpr int kOptBool = 0x002;    // variable (int) = 1, no value
constexpr int kOptExpert = 0x004;  // help: expert option
constexpr int kOptString = 0x008;  // variable (std::string) = copy of the value
constexpr int kOptVideo = 0x010;   // help: video option
constexpr int kOptAudio = 0x020;   // help: audio option
constexpr int kOptGrab = 0x040;    // help: capture option
constexpr int kOptInt = 0x080;     // variable (int) = leading decimal integer of the value
constexpr int kOptFloat = 0x100;   // variable (float) = leading decimal number of the value

// Receives the option's value (null for options without one) for the conversion being parsed.
using OptionHandler = void (*)(Conversion& c, const char* value);

struct OptionSpec {
    const char* name;  // without the leading "-"; empty in the last row
    int flags;
    OptionHandler handler;  // used when none of kOptBool, kOptString, kOptInt, kOptFloat is set
    // The member a storing row sets: int for kOptBool and kOptInt, float for kOptFloat,
    // std::string for kOptString.
    int EngineOptions::*int_member;
    float EngineOptions::*float_member;
    std::string EngineOptions::*string_member;
    const char* help;
    const char* argname;  // shown in the help when the row takes a value
};

// The table: 175 option rows and the closing row; built on first use.
const OptionSpec* EngineOptionTable();
int EngineOptionTableSize();

// The row of that exact name, or null.
const OptionSpec* FindOption(const char* name);
// Stores the value as the row says (copy, 1, integer, float, or the handler).
void ApplyOption(Conversion& c, const OptionSpec& row, const char* value);
// FindOption + ApplyOption, for code that acts "as if the option had been given" (target
// presets). Returns false when there is no such option.
bool ApplyOptionByName(Conversion& c, const char* name, const char* value);

// Walks argv[1..argc-1] against the table: options are stored or handled, every other argument
// creates an output file. Stops at an unknown option or a missing value after its message.
void ParseOptions(Conversion& c, int argc, const char* const argv[], const OptionSpec* table);

}  // namespace velmora
