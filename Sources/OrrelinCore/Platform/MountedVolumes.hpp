// The mounted volumes as the platform's file manager lists them (skipping hidden volumes), each
// with the four resource values the disk sampler asks for, and the platform's comparison of
// names shown in lists.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrelin::platform {

// A volume's resource values; each is absent when the volume does not report it.
struct VolumeResourceValues {
    std::optional<std::string> name;                                 // volume name
    std::optional<std::int64_t> totalCapacity;                       // bytes
    std::optional<std::int64_t> availableCapacityForImportantUsage;  // bytes
    std::optional<bool> isBrowsable;                                 // shown to the user

    bool operator==(const VolumeResourceValues&) const = default;
};

struct MountedVolume {
    std::string path;               // the mount point
    std::string lastPathComponent;  // of the mount point ("/" for the root)
    // Absent when the resource values could not be fetched.
    std::optional<VolumeResourceValues> resources;

    bool operator==(const MountedVolume&) const = default;
};

class MountedVolumes {
public:
    virtual ~MountedVolumes() = default;

    // The mounted volumes in the platform's order; absent when there is no list at all.
    [[nodiscard]] virtual std::optional<std::vector<MountedVolume>> mountedVolumes() = 0;
};

[[nodiscard]] std::shared_ptr<MountedVolumes> machineMountedVolumes();

// The platform's order for names shown in lists, for the user's locale: case differences
// ignored, runs of digits compared by their value ("Disk 2" before "Disk 10"). The comparison
// service is set up once per process, on first use, safely against concurrent first use; any
// thread.
[[nodiscard]] std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace orrelin::platform
