// Disk volumes: the capacity of one mounted volume at one moment, with the figures a display
// derives from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orrelin {

struct VolumeUsage {
    std::string name;             // display name of the volume
    std::string path;             // mount point; "/" for the root volume
    std::uint64_t total = 0;      // total capacity, bytes
    std::uint64_t available = 0;  // bytes available for important use, as the volume reports it

    // The mount path: it identifies the volume, so two volume lists can be diffed by volume.
    [[nodiscard]] const std::string& id() const { return path; }
    // total − available, or 0 when a volume reports more available than total: never wraps.
    [[nodiscard]] std::uint64_t used() const;
    // used / total as 64-bit floats, from 0 to 1; 0 when total is 0.
    [[nodiscard]] double usedFraction() const;

    bool operator==(const VolumeUsage&) const = default;
};

namespace platform {
class MountedVolumes;
}

// Lists the mounted volumes a user would browse, with their capacities, in display order: the
// root volume first, then the others by name as the platform orders names in lists.
class DiskSampler {
public:
    // The four resource values asked for with the volume list.
    static constexpr std::array<std::string_view, 4> keys{
        "NSURLVolumeNameKey", "NSURLVolumeTotalCapacityKey",
        "NSURLVolumeAvailableCapacityForImportantUsageKey", "NSURLVolumeIsBrowsableKey"};

    // Reads this machine; touches nothing until the first sample().
    DiskSampler();
    explicit DiskSampler(std::shared_ptr<platform::MountedVolumes> volumes);
    ~DiskSampler();
    DiskSampler(const DiskSampler&) = delete;
    DiskSampler& operator=(const DiskSampler&) = delete;

    // The browsable volumes that report a total capacity above 0, root first, then by name
    // (stable for equal names). Empty when nothing can be read. The costly step of a system
    // sample: one pass over the mount table and one capacity query per browsable volume; a
    // hidden volume is never asked for its capacities. Never throws.
    [[nodiscard]] std::vector<VolumeUsage> sample() noexcept;

private:
    std::shared_ptr<platform::MountedVolumes> volumes_;
};

}  // namespace orrelin
