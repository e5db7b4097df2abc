// Disk volumes: the sampler that lists the mounted volumes a user would browse, each with its
// capacity as a VolumeUsage (the record, in a header of its own).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrrelinCore/Samplers/VolumeUsage.hpp"

namespace orrelin {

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

    // One refresh of the volume list: the volumes, and the mount points of those left out
    // because their file system did not answer within the deadline (in listing order).
    struct Refresh {
        std::vector<VolumeUsage> volumes;
        std::vector<std::string> unanswered;

        bool operator==(const Refresh&) const = default;
    };

    // The browsable volumes, and the hidden ones that hold data where the platform says so
    // (VolumeUsage::browsable false), that report a total capacity above 0, root first, then by
    // name (stable for equal names), with the volumes that did not answer. Empty when nothing can be
    // read. The costly step of a system sample: one pass over the mount table and one capacity
    // query per browsable volume, all asked at once, so that the whole refresh waits at most
    // one deadline (platform::volumeCapacityDeadline); a hidden volume is never asked for its
    // capacities. Never throws.
    [[nodiscard]] Refresh refresh() noexcept;
    // refresh()'s volumes.
    [[nodiscard]] std::vector<VolumeUsage> sample() noexcept { return refresh().volumes; }

private:
    std::shared_ptr<platform::MountedVolumes> volumes_;
};

}  // namespace orrelin
