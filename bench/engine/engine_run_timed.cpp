// The engine as the window runs it, inside a program that is already up: the same EngineMain
// call as velmora-engine's, timed from main's start, so that bench_engine can tell the
// conversion from the loading of the libraries.
//
//   bench_engine_run <engine arguments>...      (prints "run wall <s> cpu <s>" on stdout)
#include "bench/engine/run_clock.h"
#include "engine/engine_host.h"
#include "engine/engine_main.h"

int main(int argc, char** argv)
{
    const velmora::bench::RunClock clock;
    const velmora::EngineHost host;
    const int result = velmora::EngineMain(argc, argv, host);
    clock.Print();
    return result == velmora::kEngineDone ? 0 : 1;
}
