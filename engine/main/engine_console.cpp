// Console build of the conversion engine: hands its arguments to EngineMain.
// Exit status: 0 when the conversion ran to its end, 1 for a fatal error, a missing input or
// output file or a failed conversion, 2 when SIGINT, SIGTERM or SIGHUP (a closed terminal)
// stopped it: the file written so far is finished and playable.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "engine/conversion.h"
#include "engine/engine_main.h"

namespace {

// The one conversion of this process, stopped by its signal handler: a handler can reach only
// what lives at namespace scope.
velmora::StopRequest g_stop;

void OnStopSignal(int signalNumber)
{
    if (g_stop.Flag() != 0) {
        // A second signal: the user insists, end at once.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    g_stop.Request(signalNumber);
}

// On a terminal the status line is rewritten in place; elsewhere it would only clutter logs.
int ShowStatusLine(velmora::ProgressRecord* record, void*)
{
    std::fprintf(stderr, "%s    \r", record->report_text);
    return 0;
}

// On a terminal the user is asked and the answer read; anywhere else nobody can answer.
velmora::OverwriteAnswer AskBeforeOverwriting(const char* fileName)
{
    if (!isatty(STDIN_FILENO))
        return velmora::OverwriteAnswer::kCannotAsk;
    std::fprintf(stderr, "File '%s' already exists. Overwrite ? [y/N] ", fileName);
    std::fflush(stderr);
    char answer[64] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return velmora::OverwriteAnswer::kNo;
    return answer[0] == 'y' || answer[0] == 'Y' ? velmora::OverwriteAnswer::kYes : velmora::OverwriteAnswer::kNo;
}

int ExitStatusOf(int engineResult)
{
    switch (engineResult) {
    case velmora::kEngineDone: return 0;
    case velmora::kEngineStopped: return 2;
    default: return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    velmora::EngineHost host;
    if (isatty(STDERR_FILENO))
        host.progress = &ShowStatusLine;
    host.overwrite_asker = &AskBeforeOverwriting;
    host.stop = &g_stop;
    return ExitStatusOf(velmora::EngineMain(argc, argv, host));
}
