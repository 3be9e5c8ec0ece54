#pragma once
// How many CPUs this process may keep busy: the one count every thread decision of a conversion
// follows (decoder frame threads, stage workers, whether to run a pipeline at all). It is the
// CPUs the process may run on, not the machine's cores: a program started under `taskset`, in a
// container or in a cgroup with a CPU quota gets only what it was given, and starting more
// threads than that only makes them queue behind one another.
#include <string>

namespace velmora {

// VELMORA_CPUS=N in the environment (1 .. 1024) stands for the answer, so that a test or a
// benchmark can run the engine as a machine of N CPUs would; otherwise the CPUs of the calling
// thread's affinity mask, lowered to the cgroup's CPU quota (rounded up) where one is set.
// Always at least 1.
int UsableCpus();

// The pieces, for the tests: the CPUs a cgroup v2 "cpu.max" line ("max 100000", "150000 100000")
// or a v1 quota and period (quota -1: none) allow, 0 for no limit.
int CpusAllowedByCpuMax(const std::string& cpuMax);
int CpusAllowedByQuota(long long quotaMicros, long long periodMicros);
// The cgroup v2 path of this process from the text of /proc/self/cgroup ("0::/user.slice/..."),
// and the v1 path of the "cpu" controller ("4:cpu,cpuacct:/docker/..."); empty when absent.
std::string CgroupV2Path(const std::string& procSelfCgroup);
std::string CgroupV1CpuPath(const std::string& procSelfCgroup);

}  // namespace velmora
