// /proc/diskstats: its device lines and the rule of which devices are disks. Both are pure: they
// take the file's bytes and open nothing, so tests and fuzzers hand them anything; the reader of
// the machine's file is BlockStorage.hpp's.
// Facts: docs/platform/linux.md#diskstats.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/BlockStorage.hpp"

namespace orrelin::platform {
namespace detail {

// One device line of /proc/diskstats; the name points into the parsed text.
struct DiskstatsLine {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string_view name;
    std::uint64_t bytesRead = 0;     // sectors read × 512
    std::uint64_t bytesWritten = 0;  // sectors written × 512
    // From the columns after sectors written, on a line that has them up to io_ticks (13
    // columns; every kernel since 2.6 writes 14 or more for a disk).
    std::optional<DiskOperations> operations{};

    bool operator==(const DiskstatsLine&) const = default;
};

// Replaces `lines` with the device lines of the file, in its order. A line is left out when it
// has fewer than the ten columns up to sectors written, a number that is not plain decimal
// digits or does not fit (a major or minor above 2^32 − 1, a sector count whose bytes pass
// 2^64 − 1), or a name that is not 1 to 31 printable ASCII characters (the kernel's names are
// shorter than 32 bytes, DISK_NAME_LEN); the other lines are kept. The operation counters
// (reads and writes completed, milliseconds reading, writing and busy) come from columns 4, 8,
// 7, 11 and 13 where the line has them, each plain decimal digits below 2^64, else the line's
// operations are absent. Reuses the vector's capacity.
void parseDiskstats(std::string_view text, std::vector<DiskstatsLine>& lines);

// Whether a device is a whole disk whose I/O is counted, given the sorted names of every device
// in the same file. Not counted:
//   - a partition: a name made of another listed device's name and a number, with a "p" between
//     them when that name ends in a digit ("sda1" of "sda", "nvme0n1p2" of "nvme0n1"), since its
//     I/O is counted again on the disk;
//   - the kernel's virtual block devices, a prefix and a number: loop, ram, zram and fd devices,
//     which have no disk beneath them or none of their own, and device-mapper ("dm-") and md
//     devices, whose I/O is counted again on the disks they sit on.
// Everything else is a disk: sd, vd, xvd, hd, nvme, mmcblk, sr (optical), nbd...
[[nodiscard]] bool isCountedDisk(std::string_view name,
                                 std::span<const std::string_view> sortedNames);

}  // namespace detail

}  // namespace orrelin::platform
