// The whole disks of /proc/diskstats as the platform's disk counters.
// Facts: docs/platform/linux.md#diskstats.
#include "OrrelinPlatform/Linux/BlockStorage.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {

LinuxBlockStorage::LinuxBlockStorage(const std::filesystem::path& root)
    // About 100 to 150 bytes per device line; the buffer grows on the first read of a larger
    // file and then stays.
    : diskstats_(root / "proc/diskstats", 8192) {}

// Whether line `place` of this read is the device that line `place` of the classified file was.
bool LinuxBlockStorage::known(std::size_t place, const detail::DiskstatsLine& line) const {
    return place < known_.size() && known_[place].major == line.major &&
           known_[place].minor == line.minor && known_[place].name == line.name;
}

// Decides for every line of this read which are disks, from the names of this moment, and keeps
// the answers in the file's order.
void LinuxBlockStorage::classify() {
    names_.clear();
    for (const detail::DiskstatsLine& each : lines_) {
        names_.push_back(each.name);
    }
    std::sort(names_.begin(), names_.end());
    known_.resize(lines_.size());
    for (std::size_t place = 0; place < lines_.size(); ++place) {
        const detail::DiskstatsLine& each = lines_[place];
        known_[place].major = each.major;
        known_[place].minor = each.minor;
        known_[place].name.assign(each.name);
        known_[place].counted = detail::isCountedDisk(each.name, names_);
    }
}

bool LinuxBlockStorage::read(std::vector<DiskCounters>& disks) {
    disks.clear();
    const std::optional<std::string_view> text = diskstats_.readWhole();
    if (!text) {
        return false;
    }
    detail::parseDiskstats(*text, lines_);
    // The kernel lists its devices in a steady order, so a steady file is its last reading
    // line by line: one comparison per line. A device that came, went or moved (a number now
    // under another name) makes the whole file classified again.
    bool steady = known_.size() == lines_.size();
    for (std::size_t place = 0; place < lines_.size() && steady; ++place) {
        steady = known(place, lines_[place]);
    }
    if (!steady) {
        classify();
    }
    for (std::size_t place = 0; place < lines_.size(); ++place) {
        if (known_[place].counted) {
            const detail::DiskstatsLine& line = lines_[place];
            disks.push_back({line.name, line.bytesRead, line.bytesWritten, line.operations});
        }
    }
    return true;
}

std::shared_ptr<BlockStorage> machineBlockStorage() {
    return std::make_shared<LinuxBlockStorage>(systemRoot());
}

}  // namespace orrelin::platform
