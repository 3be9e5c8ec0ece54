#include "engine/engine_main.h"

#include <cstdio>
#include <exception>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

#include "base/c_locale_numbers.h"
#include "engine/conversion.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/options/engine_options.h"
#include "engine/engine_run.h"
#include "engine/options/option_table.h"

namespace velmora {

namespace {

int ParseAndRun(Conversion& c, int argc, const char* const argv[])
{
    ParseOptions(c, argc, argv, EngineOptionTable());

    if (OutputFileCount(c) == 0) {
        c.log.Log(nullptr, kLogError, "Must supply at least one output file\n");
        return kEngineNothingToDo;
    }
    if (InputFileCount(c) == 0) {
        c.log.Log(nullptr, kLogError, "Must supply at least one input file\n");
        return kEngineNothingToDo;
    }

    const int64_t started = av_gettime_relative();
    const int transcodeResult = RunTranscode(c);
    const int64_t finished = av_gettime_relative();
    c.log.Log(nullptr, kLogInfo, "bench: utime=%0.3fs\n", static_cast<double>(finished - started) / 1000000.0);

    if (transcodeResult < 0)
        return kEngineNothingToDo;  // the run failed: nothing usable was converted
    if (c.stop.Flag() != 0) {
        // The signal that asked, or 1 for a request of the program that runs the engine.
        std::fprintf(
            stderr, "Received signal %d: terminating.\n", c.stop.Signal() != 0 ? c.stop.Signal() : c.stop.Flag());
        return kEngineStopped;
    }
    return kEngineDone;
}

}  // namespace

int EngineMain(int argc, const char* const argv[]) { return EngineMain(argc, argv, EngineHost()); }

int EngineMain(int argc, const char* const argv[], const EngineHost& host)
{
    ScopedCLocale cLocale;  // numbers in and out are C-locale texts whatever the host uses
    // Once for the process, before any conversion writes: messages reach the console in the
    // order they are made.
    static const bool kUnbuffered =
        std::setvbuf(stdout, nullptr, _IONBF, 0) == 0 && std::setvbuf(stderr, nullptr, _IONBF, 0) == 0;
    (void)kUnbuffered;
    RouteLibraryLog();

    try {
        // Whatever way this leaves, the files parsing opened are closed with the conversion.
        Conversion c(host);
        return ParseAndRun(c, argc, argv);
    } catch (const EngineFatalError&) {
        // The message is out; a console host ends with status 1, any other host gets 0.
    } catch (const std::bad_alloc&) {
        std::fputs("A>memory allocation error occurred\n", stderr);
    }
    return kEngineNothingToDo;
}

}  // namespace velmora
