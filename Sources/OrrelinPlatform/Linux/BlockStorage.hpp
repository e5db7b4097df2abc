// The block storage of Linux: the whole disks of /proc/diskstats (ProcDiskstats.hpp) as the
// platform's disk counters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/BlockStorage.hpp"
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"

namespace orrelin::platform {

// The whole disks of <root>/proc/diskstats (see isCountedDisk), the file kept open and re-read in
// place. Which lines are disks is decided once per device (major, minor and name), so a steady
// read allocates nothing and costs a comparison per line: linear in the devices. One caller at a
// time.
class LinuxBlockStorage : public BlockStorage {
public:
    explicit LinuxBlockStorage(const std::filesystem::path& root = "/");

    // The names point into this object's buffer and stay valid until the next call.
    [[nodiscard]] bool read(std::vector<DiskCounters>& disks) override;

private:
    struct Known {
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        std::string name;
        bool counted = false;
    };

    [[nodiscard]] bool known(std::size_t place, const detail::DiskstatsLine& line) const;
    void classify();

    KernelFile diskstats_;
    std::vector<detail::DiskstatsLine> lines_;
    std::vector<Known> known_;  // line by line, as the file listed them when last classified
    std::vector<std::string_view> names_;  // every line's name, sorted, while classifying
};

}  // namespace orrelin::platform
