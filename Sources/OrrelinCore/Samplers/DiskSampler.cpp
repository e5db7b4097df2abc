#include "OrrelinCore/Samplers/DiskSampler.hpp"

#include <algorithm>
#include <utility>

#include "OrrelinPlatform/MountedVolumes.hpp"

namespace orrelin {

std::uint64_t VolumeUsage::used() const {
    return total >= available ? total - available : 0;
}

double VolumeUsage::usedFraction() const {
    if (total == 0) {
        return 0;
    }
    return static_cast<double>(used()) / static_cast<double>(total);
}

namespace {

// Whether a volume is listed: a browsable one (a volume that says nothing about it is
// browsable), or one that holds data though it is hidden from file managers.
bool counted(const platform::VolumeResourceValues& values) {
    return values.isBrowsable != false || values.holdsData == true;
}

// The volume a user sees for one mount, or nothing when it is hidden or reports no size.
std::optional<VolumeUsage> usage(platform::MountedVolume& volume) {
    if (!volume.resources) {
        return std::nullopt;  // its resource values could not be fetched
    }
    platform::VolumeResourceValues& values = *volume.resources;
    if (!counted(values)) {
        return std::nullopt;
    }
    if (!values.totalCapacity || *values.totalCapacity <= 0) {
        return std::nullopt;
    }
    const std::int64_t available = values.availableCapacityForImportantUsage.value_or(0);
    std::string name = values.name ? std::move(*values.name) : std::move(volume.lastPathComponent);
    return VolumeUsage{std::move(name), std::move(volume.path),
                       static_cast<std::uint64_t>(*values.totalCapacity),
                       available > 0 ? static_cast<std::uint64_t>(available) : 0,
                       values.isBrowsable != false};
}

// The display order: the root first, then by name as the platform orders names in lists. A root
// does not go before another root, so that this stays a strict order (which a sort needs) even
// if a list ever held "/" twice.
bool goesBefore(const VolumeUsage& a, const VolumeUsage& b) {
    if (a.path == "/") {
        return b.path != "/";
    }
    if (b.path == "/") {
        return false;
    }
    return platform::localizedStandardCompare(a.name, b.name) < 0;
}

}  // namespace

DiskSampler::DiskSampler() : volumes_(platform::machineMountedVolumes()) {}

DiskSampler::DiskSampler(std::shared_ptr<platform::MountedVolumes> volumes)
    : volumes_(std::move(volumes)) {}

DiskSampler::~DiskSampler() = default;

DiskSampler::Refresh DiskSampler::refresh() noexcept {
    try {
        if (!volumes_) {
            return {};
        }
        // The capacities are fetched apart, and only for the volumes that are listed: asking a
        // filesystem for its size mounts an automounted share and can block on an unreachable
        // server, which a volume nobody counts must not do.
        std::optional<std::vector<platform::MountedVolume>> listed = volumes_->mountedVolumes(
            platform::volumeNameKey | platform::volumeIsBrowsableKey | platform::volumeHoldsDataKey);
        if (!listed) {
            return {};
        }
        std::erase_if(*listed, [](const platform::MountedVolume& volume) {
            return !volume.resources || !counted(*volume.resources);
        });
        std::vector<platform::MountedVolumes::Reply> capacities = volumes_->resourceValuesOfAll(
            *listed, platform::volumeTotalCapacityKey |
                         platform::volumeAvailableCapacityForImportantUsageKey);
        Refresh result;
        result.volumes.reserve(listed->size());
        for (std::size_t i = 0; i < listed->size() && i < capacities.size(); ++i) {
            platform::MountedVolume& volume = (*listed)[i];
            if (!capacities[i].answered) {
                result.unanswered.push_back(volume.path);
                continue;
            }
            if (!capacities[i].values) {
                continue;  // the values could not be fetched
            }
            volume.resources->totalCapacity = capacities[i].values->totalCapacity;
            volume.resources->availableCapacityForImportantUsage =
                capacities[i].values->availableCapacityForImportantUsage;
            if (std::optional<VolumeUsage> entry = usage(volume)) {
                result.volumes.push_back(std::move(*entry));
            }
        }
        std::ranges::stable_sort(result.volumes, goesBefore);
        return result;
    } catch (...) {
        return {};
    }
}

}  // namespace orrelin
