// Disk throughput over one interval: bytes per second read from and written to the machine's
// physical disks, per disk and summed, with each disk's byte totals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orrelin {

// A disk's operation counters since it appeared, where the platform counts them (Linux): from
// them follow IOPS, latency (time per operation) and utilisation (busy time per second) over any
// window.
struct DiskOperationTotals {
    std::uint64_t readsCompleted = 0;
    std::uint64_t writesCompleted = 0;
    double readSeconds = 0;   // spent on reads, summed over them (they overlap)
    double writeSeconds = 0;  // spent on writes, likewise
    double busySeconds = 0;   // with any I/O in flight

    bool operator==(const DiskOperationTotals&) const = default;
};

// One counted disk at the end of the interval.
struct DiskActivity {
    std::string name;  // the disk's device name: "disk0" on macOS, "sda", "nvme0n1", "vda"
    // Bytes per second over the interval; both absent when the disk has no rate for it: it was
    // not there at the start, or a counter went backwards (the disk was removed and another took
    // its name).
    std::optional<double> bytesReadPerSecond;
    std::optional<double> bytesWrittenPerSecond;
    // Bytes read and written since the disk appeared (usually since boot), 64-bit.
    std::uint64_t bytesReadTotal = 0;
    std::uint64_t bytesWrittenTotal = 0;
    // Absent where the platform does not count operations (macOS here).
    std::optional<DiskOperationTotals> operations{};

    bool operator==(const DiskActivity&) const = default;
};

// The rates over the last interval, summed over the counted disks that have a rate.
struct DiskThroughput {
    double bytesReadPerSecond = 0;
    double bytesWrittenPerSecond = 0;
    // Every counted disk, in the order the system lists them.
    std::vector<DiskActivity> disks;

    bool operator==(const DiskThroughput&) const = default;
};

}  // namespace orrelin
