// The whole disks of /proc/diskstats as the platform's disk counters.
// Facts: docs/platform/linux.md#diskstats.
#include "OrrelinPlatform/Linux/BlockStorage.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "OrrelinPlatform/Linux/SystemRoot.hpp"

namespace orrelin::platform {

LinuxBlockStorage::LinuxBlockStorage(const std::filesystem::path& root)
    // About 100 to 150 bytes per device line; the buffer grows on the first read of a larger
    // file and then stays.
    : diskstats_(root / "proc/diskstats", 8192) {}

bool LinuxBlockStorage::counted(const detail::DiskstatsLine& line) {
    const auto found = std::lower_bound(known_.begin(), known_.end(), line,
                                        [](const Known& known, const detail::DiskstatsLine& key) {
                                            return std::pair(known.major, known.minor) <
                                                   std::pair(key.major, key.minor);
                                        });
    if (found != known_.end() && found->major == line.major && found->minor == line.minor &&
        found->name == line.name) {
        return found->counted;
    }
    // A device not seen before (or a number now under another name): classify the whole file
    // afresh, which also forgets the devices that are gone.
    names_.clear();
    for (const detail::DiskstatsLine& each : lines_) {
        names_.push_back(each.name);
    }
    std::sort(names_.begin(), names_.end());
    known_.clear();
    for (const detail::DiskstatsLine& each : lines_) {
        known_.push_back({each.major, each.minor, std::string(each.name),
                          detail::isCountedDisk(each.name, names_)});
    }
    std::sort(known_.begin(), known_.end(), [](const Known& a, const Known& b) {
        return std::pair(a.major, a.minor) < std::pair(b.major, b.minor);
    });
    return detail::isCountedDisk(line.name, names_);
}

bool LinuxBlockStorage::read(std::vector<DiskCounters>& disks) {
    disks.clear();
    const std::optional<std::string_view> text = diskstats_.readWhole();
    if (!text) {
        return false;
    }
    detail::parseDiskstats(*text, lines_);
    if (known_.size() != lines_.size()) {
        known_.clear();  // a device came or went: classify again
    }
    for (const detail::DiskstatsLine& line : lines_) {
        if (counted(line)) {
            disks.push_back({line.name, line.bytesRead, line.bytesWritten});
        }
    }
    return true;
}

std::shared_ptr<BlockStorage> machineBlockStorage() {
    return std::make_shared<LinuxBlockStorage>(systemRoot());
}

}  // namespace orrelin::platform
