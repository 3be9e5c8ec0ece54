/*
 * Starts the engine program as a child process and hands back its exit status and what it wrote.
 * The argument vector is built before the fork, the child only rewires its descriptors and calls
 * execv, and the parent collects the output and then reaps the child. Output travels by temporary
 * files when the run just has to finish, and by a pipe or pseudo-terminal when it must be seen
 * live or the engine must believe it has a terminal. An exit status is stored only after a normal
 * exit; otherwise the result keeps its initial value.
 */
#include "tests/engine/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace velmora::test {

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> ProgramArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {VELMORA_ENGINE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The pointers lead into the strings of argv, which must therefore stay alive and unchanged until
// execv. The closing null is how execv finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// Input, output and error are all the one terminal, so everything written arrives mixed in
// result.err and result.out is not filled.
EngineProcessResult RunEngineProgramOnTerminal(const std::vector<std::string>& arguments, const std::string& typed)
{
    EngineProcessResult result;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            close(master);
        return result;
    }
    // ptsname returns a static buffer, so the name is copied before anything else can overwrite
    // it.
    const std::string terminalName = ptsname(master);
    std::vector<std::string> argv = ProgramArguments(arguments);
    std::vector<char*> pointers = Pointers(argv);

    const pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal, and the terminal opened next, without
        // O_NOCTTY, becomes it. Without setsid the child would stay attached to the test program's
        // own terminal.
        setsid();
        const int terminal = open(terminalName.c_str(), O_RDWR);
        if (terminal < 0)
            _exit(127);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        execv(pointers[0], pointers.data());
        // Reached only if execv failed. _exit skips the exit handlers and the buffered output
        // copied from the test program, which would otherwise run or be written twice.
        _exit(127);
    }
    // There is no need to wait for the program to ask: the terminal holds the typed text until it
    // is read.
    if (!typed.empty() && write(master, typed.data(), typed.size()) < 0)
        result.err = "could not type on the terminal";
    // Read while the child runs: a full terminal buffer would block its writes.
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0)
            result.err.append(buffer, static_cast<size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;  // EIO: the child closed its last handle on the terminal
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    close(master);
    return result;
}

EngineProcessResult RunEngineProgram(const std::vector<std::string>& arguments)
{
    return RunEngineProgramWithInput(arguments, std::string());
}

// Output goes to files, which never fill up like a pipe, so the parent can simply wait however
// much is written. Empty input still gives the child an empty file, so it reads end of file at
// once instead of the test program's input.
EngineProcessResult RunEngineProgramWithInput(const std::vector<std::string>& arguments, const std::string& input)
{
    char inTemplate[] = "/tmp/velmora-engine-in-XXXXXX";
    const int inFd = mkstemp(inTemplate);
    if (inFd >= 0 && !input.empty() && write(inFd, input.data(), input.size()) < 0)
        return EngineProcessResult();
    // The child shares this descriptor's file position. Without the rewind it would start after
    // the text just written and read nothing.
    if (inFd >= 0)
        lseek(inFd, 0, SEEK_SET);
    char outTemplate[] = "/tmp/velmora-engine-out-XXXXXX";
    char errTemplate[] = "/tmp/velmora-engine-err-XXXXXX";
    const int outFd = mkstemp(outTemplate);
    const int errFd = mkstemp(errTemplate);

    std::vector<std::string> argv = ProgramArguments(arguments);
    std::vector<char*> pointers = Pointers(argv);

    EngineProcessResult result;
    const pid_t child = fork();
    if (child == 0) {
        if (inFd >= 0)
            dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    // The check on child comes first because waitpid with -1, the value of a failed fork, would
    // reap some other child.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (inFd >= 0)
        close(inFd);
    std::remove(inTemplate);
    close(outFd);
    close(errFd);
    // Reading by name opens the file afresh at its start; the shared descriptors stand where the
    // child stopped writing.
    result.out = ReadWhole(outTemplate);
    result.err = ReadWhole(errTemplate);
    std::remove(outTemplate);
    std::remove(errTemplate);
    return result;
}

// Runs the child with live output, so a signal can be sent at a chosen moment, and optionally
// under file size or memory limits. Both output streams end up in result.err; standard input is
// inherited.
EngineChildResult RunEngineChild(const std::vector<std::string>& arguments, const EngineChildOptions& options)
{
    EngineChildResult result;
    // [0] is read here, [1] is the child's output and error.
    int pipeEnds[2] = {-1, -1};
    if (options.onTerminal) {
        pipeEnds[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (pipeEnds[0] < 0 || grantpt(pipeEnds[0]) != 0 || unlockpt(pipeEnds[0]) != 0 ||
            (pipeEnds[1] = open(ptsname(pipeEnds[0]), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
            if (pipeEnds[0] >= 0)
                close(pipeEnds[0]);
            return result;
        }
    } else if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return result;
    }
    std::vector<std::string> argv = ProgramArguments(arguments);
    std::vector<char*> pointers = Pointers(argv);

    const pid_t child = fork();
    if (child == 0) {
        // Copies made by dup2 lose the close-on-exec flag, so descriptors 1 and 2 survive execv
        // while the original ends close.
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        // A negative limit means none, and 0 is a real limit. Limits are set after the fork so
        // that they bind the engine and not the test program, and they carry over through execv.
        if (options.fileSizeLimit >= 0) {
            // A full disk, byte-exact: writes past the limit fail with EFBIG instead of a signal.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {
                static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.memoryLimit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(options.memoryLimit), static_cast<rlim_t>(options.memoryLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    // The parent must drop its copy of the writing end, or it would count as a writer itself and
    // the loop below would never see the end.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return result;
    }
    char buffer[4096];
    for (;;) {
        pollfd waiting = {pipeEnds[0], POLLIN, 0};
        // The 10 ms timeout lets the signal condition be tried again even while the child prints
        // nothing.
        const int ready = poll(&waiting, 1, 10);
        if (ready > 0) {
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got > 0)
                result.err.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                break;  // every writer has gone (a terminal says EIO): the child ended
        }
        // The condition sees all text so far, so a marker split between two reads is still found.
        // The signalSent flag limits this to one signal, and the child is not yet reaped, so its
        // process number cannot belong to another process.
        if (options.signalToSend != 0 && !result.signalSent && options.sendSignalWhen &&
            options.sendSignalWhen(result.err)) {
            kill(child, options.signalToSend);
            result.signalSent = true;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status))
            result.exitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.killedBy = WTERMSIG(status);
    }
    return result;
}

bool StatusShowsPicturesCoded(const std::string& output, int frames)
{
    // The status line is rewritten in place: the last one counts.
    const size_t at = output.rfind("frame=");
    // Skips the six characters of "frame="; atoi then passes over blanks and stops after the
    // digits, so "frame=   42 fps" is 42 and exceeds 41 but not 42. A number cut off by a partial
    // read comes out smaller, which only delays the answer.
    return at != std::string::npos && std::atoi(output.c_str() + at + 6) > frames;
}

// GoogleTest allows one capture of standard error at a time, so the action must not start its own.
std::string CapturedStderr(void (*action)(void*), void* context)
{
    testing::internal::CaptureStderr();
    action(context);
    return testing::internal::GetCapturedStderr();
}

}  // namespace velmora::test
