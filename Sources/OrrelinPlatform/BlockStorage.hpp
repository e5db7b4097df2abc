// The machine's disks with their cumulative I/O byte counters, in the shape of macOS's
// IOBlockStorageDriver statistics: one entry per physical disk's driver, named by the disk's BSD
// name, with the "Bytes (Read)" and "Bytes (Write)" of its "Statistics" dictionary. On Linux the
// entries are the whole disks of /proc/diskstats, sectors times 512.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orrelin::platform {

struct DiskCounters {
    std::string_view name;        // "disk0", "sda", "nvme0n1"
    std::uint64_t bytesRead = 0;  // since the disk appeared (usually since boot)
    std::uint64_t bytesWritten = 0;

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
