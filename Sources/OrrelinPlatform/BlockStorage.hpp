// The machine's disks with their cumulative I/O byte counters, in the shape of macOS's
// IOBlockStorageDriver statistics: one entry per physical disk's driver, named by the disk's BSD
// name, with the "Bytes (Read)" and "Bytes (Write)" of its "Statistics" dictionary. On Linux the
// entries are the whole disks of /proc/diskstats, sectors times 512.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orrelin::platform {

// A disk's operation counters since it appeared: operations completed, and milliseconds spent on
// them (summed over the operations, which overlap) and with any I/O in flight (the kernel's
// io_ticks, from which utilisation follows). The kernel keeps the milliseconds in 32 bits, so they
// wrap, as node_exporter's do, after 49.7 days of such time.
struct DiskOperations {
    std::uint64_t readsCompleted = 0;
    std::uint64_t writesCompleted = 0;
    std::uint64_t readMilliseconds = 0;
    std::uint64_t writeMilliseconds = 0;
    std::uint64_t busyMilliseconds = 0;

    bool operator==(const DiskOperations&) const = default;
};

struct DiskCounters {
    std::string_view name;        // "disk0", "sda", "nvme0n1"
    std::uint64_t bytesRead = 0;  // since the disk appeared (usually since boot)
    std::uint64_t bytesWritten = 0;
    // Where the platform counts them (Linux's /proc/diskstats); absent otherwise.
    std::optional<DiskOperations> operations{};

    bool operator==(const DiskCounters&) const = default;
};

class BlockStorage {
public:
    virtual ~BlockStorage() = default;

    // Replaces `disks` with the current counters of the machine's disks, in the platform's
    // order, reusing the vector's capacity. The names stay valid until the next call. False when
    // the statistics cannot be read at all; a disk whose counters cannot be read is left out.
    // Not for concurrent use of one object.
    [[nodiscard]] virtual bool read(std::vector<DiskCounters>& disks) = 0;
};

// This machine's disks. Opens nothing until first read.
[[nodiscard]] std::shared_ptr<BlockStorage> machineBlockStorage();

}  // namespace orrelin::platform
