#pragma once
// The wall and CPU time of a conversion inside a program that has already started: from the
// clock's making to Print, every thread of the process counted, the loading of the shared
// libraries before main left out. Print writes one line that bench_engine reads from stdout.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace velmora::bench {

// User and system time in `usage`, in seconds.
inline double CpuSeconds(const struct rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class RunClock {
public:
    RunClock() : m_start(std::chrono::steady_clock::now()), m_startCpu(ProcessCpuSeconds()) {}

    void Print() const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::printf("run wall %.6f cpu %.6f\n", wall, ProcessCpuSeconds() - m_startCpu);
        std::fflush(stdout);
    }

private:
    static double ProcessCpuSeconds()
    {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return CpuSeconds(usage);
    }

    std::chrono::steady_clock::time_point m_start;
    double m_startCpu;
};

}  // namespace velmora::bench
