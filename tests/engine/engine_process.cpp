#include "tests/engine/engine_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace velmora::test {

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

EngineProcessResult RunEngineProgram(const std::vector<std::string>& arguments)
{
    char outTemplate[] = "/tmp/velmora-engine-out-XXXXXX";
    char errTemplate[] = "/tmp/velmora-engine-err-XXXXXX";
    const int outFd = mkstemp(outTemplate);
    const int errFd = mkstemp(errTemplate);

    std::vector<std::string> argv = {VELMORA_ENGINE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    EngineProcessResult result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    close(outFd);
    close(errFd);
    result.out = ReadWhole(outTemplate);
    result.err = ReadWhole(errTemplate);
    std::remove(outTemplate);
    std::remove(errTemplate);
    return result;
}

std::string CapturedStderr(void (*action)(void*), void* context)
{
    testing::internal::CaptureStderr();
    action(context);
    return testing::internal::GetCapturedStderr();
}

}  // namespace velmora::test
