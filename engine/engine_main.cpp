#include "engine/engine_main.h"

#include <cstdio>
#include <exception>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

#include "engine/c_locale_numbers.h"
#include "engine/engine_diagnostics.h"
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/option_table.h"
#include "engine/progress_record.h"

namespace velmora {

namespace {

// Whatever way EngineMain leaves, the files parsing opened are closed.
struct CloseFilesOnExit {
    ~CloseFilesOnExit() { CloseEngineFiles(); }
};

int ParseAndRun(int argc, const char* const argv[])
{
    CloseFilesOnExit closeFiles;
    ParseOptions(argc, argv, EngineOptionTable());

    if (OutputFileCount() == 0) {
        std::fputs("A>Must supply at least one output file\n", stderr);
        return kEngineNothingToDo;
    }
    if (InputFileCount() == 0) {
        std::fputs("A>Must supply at least one input file\n", stderr);
        return kEngineNothingToDo;
    }

    const int64_t started = av_gettime_relative();
    const int transcodeResult = RunTranscode();
    const int64_t finished = av_gettime_relative();
    std::fprintf(stderr, "bench: utime=%0.3fs\n", static_cast<double>(finished - started) / 1000000.0);

    if (transcodeResult < 0)
        return kEngineNothingToDo;  // the run failed: nothing usable was converted
    if (StopFlag() != 0) {
        // The signal that asked, or 1 for a request of the program that runs the engine.
        std::fprintf(stderr, "Received signal %d: terminating.\n", StopSignal() != 0 ? StopSignal() : StopFlag());
        return kEngineStopped;
    }
    return kEngineDone;
}

}  // namespace

int EngineMain(int argc, const char* const argv[])
{
    ScopedCLocale cLocale;  // numbers in and out are C-locale texts whatever the host uses
    ResetEngineOptions();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    RouteLibraryLog();

    try {
        return ParseAndRun(argc, argv);
    } catch (const EngineFatalError&) {
        // The message is out; a console host ends with status 1, any other host gets 0.
    } catch (const std::bad_alloc&) {
        std::fputs("A>memory allocation error occurred\n", stderr);
    }
    return kEngineNothingToDo;
}

}  // namespace velmora
