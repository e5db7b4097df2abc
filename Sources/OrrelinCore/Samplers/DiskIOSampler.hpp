// Disk throughput: the sampler of the bytes per second read from and written to the machine's
// physical disks (DiskThroughput, in a header of its own). Named apart from DiskSampler, which
// lists the mounted volumes and their capacities: a volume is a file system, a disk is the
// device beneath it, and their figures come from different places.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "OrrelinCore/Samplers/DiskThroughput.hpp"
#include "OrrelinCore/internal/CounterHistory.hpp"
#include "OrrelinPlatform/BlockStorage.hpp"
#include "OrrelinPlatform/Clock.hpp"

namespace orrelin {

// The throughput since the previous call, per physical disk and summed over them. The first
// call only primes the sampler. Not copyable; one caller at a time.
class DiskIOSampler {
public:
    // Reads this machine's disks on its continuous clock; touches nothing until the first
    // sample().
    DiskIOSampler();
    DiskIOSampler(std::shared_ptr<platform::BlockStorage> storage,
                  std::shared_ptr<platform::Clock> clock);
    ~DiskIOSampler();
    DiskIOSampler(const DiskIOSampler&) = delete;
    DiskIOSampler& operator=(const DiskIOSampler&) = delete;

    // Bytes per second since the previous call, per disk and summed over the disks that have a
    // rate (present in both readings, no counter gone backwards), with each disk's totals.
    // Absent on the first call, when no time has passed (the sampler then primes again), and
    // when the machine has no disk statistics (they cannot be read, or list no disk). Allocates
    // only the result's disk list once its buffers have grown to the machine's disks. Never
    // throws.
    [[nodiscard]] std::optional<DiskThroughput> sample() noexcept;

private:
    std::shared_ptr<platform::BlockStorage> storage_;
    std::shared_ptr<platform::Clock> clock_;
    detail::CounterHistory history_;
    std::optional<platform::ContinuousClock::time_point> previousInstant_;
    std::vector<platform::DiskCounters> disks_;
};

}  // namespace orrelin
