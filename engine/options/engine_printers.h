#pragma once
// The printers behind "-h", "-version", "-L" and "-formats". Each writes its text; the option
// handlers of the same names then end the engine call (status 1 in the console program).
#include "engine/options/option_table.h"

namespace velmora {

struct Conversion;

// Engine name and version as the banner and version lines show them.
extern const char* const kEngineName;
extern const char* const kEngineVersion;

void PrintBanner();   // standard error
void PrintHelp();     // usage to standard error, option groups to standard output
void PrintVersion();  // standard error
void PrintLicense();  // standard error
void PrintFormats();  // standard error
// One help group: the rows whose flags & mask == value, under the heading; standard output.
void PrintOptionGroup(const OptionSpec* table, const char* heading, int mask, int value);

// The option rows: print, then end the engine call.
void OptShowHelp(Conversion& c, const char* value);
void OptShowVersion(Conversion& c, const char* value);
void OptShowLicense(Conversion& c, const char* value);
void OptShowFormats(Conversion& c, const char* value);

}  // namespace velmora
