/*
 * Works out a CPU count from the environment override, else from the affinity mask lowered by a
 * cgroup quota. UsableCpus() sets that order; the cgroup part takes the v1 or v2 path from the
 * text of /proc/self/cgroup and turns the quota files found there into a count. In the helpers
 * that return a count, 0 means no answer or no limit, and a file that cannot be read counts as
 * empty text, so a missing source falls through to the next. Nothing is cached: each call asks the
 * system again.
 */
#include "base/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora {

namespace {

constexpr int kMostCpus = 1024;

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// VELMORA_CPUS, or 0 when it is not set or not a count.
int CpusFromEnvironment()
{
    const char* value = std::getenv("VELMORA_CPUS");
    if (value == nullptr || *value == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    // errno catches a number too large for long, *end catches trailing text: "8x" and "2000" both
    // give 0 and the variable is ignored.
    if (errno != 0 || *end != '\0' || n < 1 || n > kMostCpus)
        return 0;
    return static_cast<int>(n);
}

// The CPUs in the calling thread's affinity mask; 0 when the system does not say.
int CpusOfAffinity()
{
    // The kernel refuses a mask smaller than its own with EINVAL, so the size grows fourfold:
    // 1024, 4096, 16384, then 65536 CPUs.
    for (int size = kMostCpus; size <= 64 * kMostCpus; size *= 4) {
        cpu_set_t* set = CPU_ALLOC(static_cast<size_t>(size));
        if (set == nullptr)
            return 0;
        const size_t bytes = CPU_ALLOC_SIZE(static_cast<size_t>(size));
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        // errno is read before CPU_FREE has a chance to change it.
        const bool tooSmall = result != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (!tooSmall)
            return count;
    }
    return 0;
}

// The lowest limit among a cgroup v2 folder and its parents up to the hierarchy's root (a
// quota set on a parent holds for its children too); 0 for none.
int CpusOfCgroupV2(const std::string& path)
{
    const std::string root = "/sys/fs/cgroup";
    int lowest = 0;
    std::string folder = path;
    // "/a/b" is read as /a/b, then /a, then the root; the test for the end comes after the reading
    // so that the root counts too.
    for (;;) {
        const int allowed = CpusAllowedByCpuMax(FileText(root + folder + "/cpu.max"));
        if (allowed > 0 && (lowest == 0 || allowed < lowest))
            lowest = allowed;
        if (folder.empty() || folder == "/")
            break;
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    return lowest;
}

int CpusOfCgroupV1(const std::string& path)
{
    // Inside a container the controller's folder is usually mounted at its root.
    for (const std::string& folder : {std::string("/sys/fs/cgroup/cpu") + path, std::string("/sys/fs/cgroup/cpu")}) {
        const std::string quota = FileText(folder + "/cpu.cfs_quota_us");
        const std::string period = FileText(folder + "/cpu.cfs_period_us");
        // The first folder that has both files decides, even when its quota is -1 and the answer
        // is therefore 0.
        if (!quota.empty() && !period.empty())
            return CpusAllowedByQuota(std::atoll(quota.c_str()), std::atoll(period.c_str()));
    }
    return 0;
}

int CpusOfCgroupQuota()
{
    const std::string cgroups = FileText("/proc/self/cgroup");
    // A hybrid system lists both: the "cpu" controller sits in one of them.
    const std::string v1 = CgroupV1CpuPath(cgroups);
    const int quota = v1.empty() ? 0 : CpusOfCgroupV1(v1);
    if (quota > 0)
        return quota;
    const std::string v2 = CgroupV2Path(cgroups);
    return v2.empty() ? 0 : CpusOfCgroupV2(v2);
}

}  // namespace

int CpusAllowedByQuota(long long quotaMicros, long long periodMicros)
{
    if (quotaMicros <= 0 || periodMicros <= 0)
        return 0;
    // Rounds up, so a part of a CPU counts as one: 150000 over 100000 gives 249999 / 100000 = 2.
    const long long cpus = (quotaMicros + periodMicros - 1) / periodMicros;
    return static_cast<int>(std::clamp<long long>(cpus, 1, kMostCpus));
}

int CpusAllowedByCpuMax(const std::string& cpuMax)
{
    std::istringstream fields(cpuMax);
    std::string quota;
    long long period = 0;
    if (!(fields >> quota >> period) || quota == "max")
        return 0;
    char* end = nullptr;
    const long long micros = std::strtoll(quota.c_str(), &end, 10);
    return *end == '\0' ? CpusAllowedByQuota(micros, period) : 0;
}

// The v2 hierarchy has the id 0 and an empty controller list, hence the "0::" at the start of its
// line.
std::string CgroupV2Path(const std::string& procSelfCgroup)
{
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("0::", 0) == 0)
            return line.substr(3);
    return {};
}

std::string CgroupV1CpuPath(const std::string& procSelfCgroup)
{
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // "<id>:<controllers>:<path>", the controllers separated by commas.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        std::istringstream controllers(line.substr(first + 1, second - first - 1));
        std::string controller;
        // Names are compared whole, so "cpuset" or "cpuacct" does not pass for "cpu".
        while (std::getline(controllers, controller, ','))
            if (controller == "cpu")
                return line.substr(second + 1);
    }
    return {};
}

int UsableCpus()
{
    if (const int asked = CpusFromEnvironment())
        return asked;
    int cpus = CpusOfAffinity();
    if (cpus <= 0)
        cpus = 1;
    // The quota can only lower the count: with 8 CPUs in the mask, a quota of 2 gives 2 and one of
    // 16 leaves 8.
    const int quota = CpusOfCgroupQuota();
    if (quota > 0)
        cpus = std::min(cpus, quota);
    return cpus;
}

}  // namespace velmora
