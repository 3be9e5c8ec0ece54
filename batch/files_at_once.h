#pragma once
// How many files of a batch convert at once. Each file's conversion is given the threads its
// pictures make worth having (engine/plan/thread_plan.h): three for a small source, a dozen and
// more for a 1080p one; it is reckoned to keep a sixth of them busy. Files start in list order
// while the CPUs those running are reckoned to keep busy leave room for the next one's, and the
// memory they are reckoned to hold leaves room for its; the first file always starts, however
// large. So the cores stay busy
// without more threads wanting a core than there are cores, and a batch of large sources holds
// no more memory than the machine has to spare. Plain C++, no Qt.
#include <cstdint>

#include "engine/plan/thread_plan.h"

namespace velmora {

// What one file's conversion is given and reckoned to hold.
struct ConversionShare {
    int cpus = 1;             // the CPUs the conversion may keep busy (its thread plan's)
    int busy = 1;             // the CPUs it is reckoned to keep busy, for packing
    int64_t memoryBytes = 0;  // what its decoder, stages and libraries hold at most, about
};

// The share of a source of `width` x `height` pictures (0 when unknown) out of `cpus`.
ConversionShare ShareOf(int width, int height, int cpus);

// Bytes the batch may let its conversions hold: half of what the system reports as available
// (MemAvailable), lowered to what this process's cgroup still allows; 0 when unknown.
int64_t BatchMemoryBudget();

class FilesAtOnce {
public:
    // `cpus`: the CPUs to share out (at least 1); `memoryBytes`: the budget, 0 for none.
    FilesAtOnce(int cpus, int64_t memoryBytes);

    // Whether a conversion with `share` may start beside those running.
    bool MayStart(const ConversionShare& share) const;
    void Started(const ConversionShare& share);
    void Ended(const ConversionShare& share);

    int running() const { return running_; }
    int cpusInUse() const { return cpusInUse_; }
    int64_t memoryInUse() const { return memoryInUse_; }
    int cpus() const { return cpus_; }

private:
    int cpus_;
    int64_t memoryBytes_;
    int running_ = 0;
    int cpusInUse_ = 0;
    int64_t memoryInUse_ = 0;
};

}  // namespace velmora
