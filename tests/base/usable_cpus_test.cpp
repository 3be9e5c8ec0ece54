/*
 * Checks how the usable CPU count follows the thread's affinity mask, the VELMORA_CPUS variable
 * and cgroup limits. Counts are mostly taken on a thread pinned to one CPU, where the mask gives
 * 1, so 16 there can only come from the variable. The cgroup tests pass literal text and numbers,
 * so they don't depend on the machine's own limits.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/usable_cpus.h"

namespace velmora {
namespace {

// Runs `body` on a thread of its own pinned to one CPU of this process's mask (affinity is the
// thread's, so the test's other threads are left as they were).
template <typename Body>
void OnOneCpu(Body body)
{
    std::thread pinned([&] {
        cpu_set_t all;
        CPU_ZERO(&all);
        // A failed ASSERT returns from this lambda only: the body is skipped, and the join still
        // happens.
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        int first = 0;
        // CPU 0 may be outside the mask: with only 2 and 3 allowed, this picks 2.
        while (!CPU_ISSET(first, &all))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        body();
    });
    pinned.join();
}

TEST(UsableCpus, FollowTheAffinityMaskNotTheMachine)
{
    unsetenv("VELMORA_CPUS");
    OnOneCpu([] { EXPECT_EQ(UsableCpus(), 1); });
    EXPECT_GE(UsableCpus(), 1);
}

TEST(UsableCpus, TheVariableStandsForTheMachineAndBadValuesAreIgnored)
{
    setenv("VELMORA_CPUS", "16", 1);
    OnOneCpu([] { EXPECT_EQ(UsableCpus(), 16); });
    for (const char* bad : {"0", "-2", "two", "4x", "", "100000"}) {
        setenv("VELMORA_CPUS", bad, 1);
        OnOneCpu([bad] { EXPECT_EQ(UsableCpus(), 1) << "VELMORA_CPUS=" << bad; });
    }
    unsetenv("VELMORA_CPUS");
}

TEST(UsableCpus, CgroupQuotasRoundUpToWholeCpus)
{
    EXPECT_EQ(CpusAllowedByCpuMax("max 100000\n"), 0);
    EXPECT_EQ(CpusAllowedByCpuMax("200000 100000\n"), 2);
    // 150000 / 100000 is 1.5 CPUs, rounded up to 2; a result of 0 means no limit was found.
    EXPECT_EQ(CpusAllowedByCpuMax("150000 100000"), 2);
    EXPECT_EQ(CpusAllowedByCpuMax("50000 100000"), 1);
    EXPECT_EQ(CpusAllowedByCpuMax(""), 0);
    EXPECT_EQ(CpusAllowedByCpuMax("garbage"), 0);
    EXPECT_EQ(CpusAllowedByQuota(-1, 100000), 0);
    EXPECT_EQ(CpusAllowedByQuota(400000, 100000), 4);
    EXPECT_EQ(CpusAllowedByQuota(100000, 0), 0);
}

TEST(UsableCpus, TheProcessCgroupIsFoundInEitherHierarchy)
{
    const std::string v2 = "0::/user.slice/user-1000.slice/session-2.scope\n";
    EXPECT_EQ(CgroupV2Path(v2), "/user.slice/user-1000.slice/session-2.scope");
    EXPECT_EQ(CgroupV1CpuPath(v2), "");
    const std::string v1 = "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/\n";
    EXPECT_EQ(CgroupV1CpuPath(v1), "/docker/abc");
    EXPECT_EQ(CgroupV2Path(v1), "/");
    // A name that merely starts with cpu must not match, unlike the list cpu,cpuacct above.
    EXPECT_EQ(CgroupV1CpuPath("3:cpuset:/x\n2:cpuacct:/y\n"), "");
}

}  // namespace
}  // namespace velmora
