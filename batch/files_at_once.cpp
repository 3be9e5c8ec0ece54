#include "batch/files_at_once.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace velmora {

namespace {

// A conversion's threads wait for one another much of the time (the caller reads and decodes
// while the workers wait for pictures, a file is opened and probed on one thread): over a batch
// of 24 mixed clips on 15 CPUs, packing files by all their threads kept the CPUs 62 % busy, by a
// quarter of them 87 %, by a sixth 92 % (bench_batch_cores: wall / (CPU / CPUs) 1.62, 1.15,
// 1.09), with the same CPU time.
constexpr int kThreadsPerBusyCpu = 6;

// What a conversion holds besides its pictures: codecs, muxers, tables, queues of packets.
constexpr int64_t kConversionBaseBytes = 32LL << 20;

// Pictures a conversion holds per source picture's worth of memory: the decoder's references and
// the stages' queues, then two per frame thread and one per worker.
constexpr int kPicturesHeld = 8;

int64_t ReadMemAvailable()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return 0;
}

// What the cgroup v2 of this process still allows (memory.max less memory.current); 0: no limit
// or not known.
int64_t CgroupMemoryLeft()
{
    std::ifstream self("/proc/self/cgroup");
    std::string line;
    std::string path;
    while (std::getline(self, line))
        if (line.rfind("0::", 0) == 0)
            path = line.substr(3);
    if (path.empty())
        return 0;
    const std::string folder = "/sys/fs/cgroup" + path;
    std::ifstream maxFile(folder + "/memory.max");
    std::ifstream currentFile(folder + "/memory.current");
    std::string max;
    int64_t current = 0;
    if (!(maxFile >> max) || max == "max" || !(currentFile >> current))
        return 0;
    const int64_t limit = std::stoll(max);
    return std::max<int64_t>(limit - current, 1);
}

}  // namespace

ConversionShare ShareOf(int width, int height, int cpus)
{
    const long long pixels = width > 0 && height > 0 ? static_cast<long long>(width) * height : 0;
    const ThreadPlan plan = PlanThreads(cpus, pixels, true);
    ConversionShare share;
    share.cpus = plan.cpus;
    share.busy = (plan.cpus + kThreadsPerBusyCpu - 1) / kThreadsPerBusyCpu;
    // A 4:2:0 picture and the libraries' padding round it.
    const int64_t pictureBytes = pixels * 3 / 2 + (pixels > 0 ? 64 * 1024 : 0);
    share.memoryBytes =
        kConversionBaseBytes + pictureBytes * (kPicturesHeld + 2 * plan.decoderThreads + plan.stageWorkers);
    return share;
}

int64_t BatchMemoryBudget()
{
    int64_t available = ReadMemAvailable();
    const int64_t cgroup = CgroupMemoryLeft();
    if (cgroup > 0)
        available = available > 0 ? std::min(available, cgroup) : cgroup;
    return available / 2;
}

FilesAtOnce::FilesAtOnce(int cpus, int64_t memoryBytes) : cpus_(std::max(cpus, 1)), memoryBytes_(memoryBytes) {}

bool FilesAtOnce::MayStart(const ConversionShare& share) const
{
    if (running_ == 0)
        return true;
    if (cpusInUse_ + share.busy > cpus_)
        return false;
    return memoryBytes_ <= 0 || memoryInUse_ + share.memoryBytes <= memoryBytes_;
}

void FilesAtOnce::Started(const ConversionShare& share)
{
    ++running_;
    cpusInUse_ += share.busy;
    memoryInUse_ += share.memoryBytes;
}

void FilesAtOnce::Ended(const ConversionShare& share)
{
    running_ = std::max(running_ - 1, 0);
    cpusInUse_ = std::max(cpusInUse_ - share.busy, 0);
    memoryInUse_ = std::max<int64_t>(memoryInUse_ - share.memoryBytes, 0);
}

}  // namespace velmora
