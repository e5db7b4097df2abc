// The mounted volumes as the platform's file manager lists them (skipping hidden volumes), the
// four resource values the disk sampler asks for, fetched for a whole listing or for one volume,
// and the platform's comparison of names shown in lists.
#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrelin::platform {

// A set of resource values to fetch, as flags. Fetching costs differently: on Linux the name
// and the browsable flag come from the mount table, while the capacities ask the filesystem
// itself, which wakes an automounted share and can block on an unreachable server.
using VolumeKeys = unsigned;
inline constexpr VolumeKeys volumeNameKey = 1u << 0;
inline constexpr VolumeKeys volumeTotalCapacityKey = 1u << 1;
inline constexpr VolumeKeys volumeAvailableCapacityForImportantUsageKey = 1u << 2;
inline constexpr VolumeKeys volumeIsBrowsableKey = 1u << 3;
// Whether a volume that is not browsable still holds data a monitor counts (Linux: /boot, /tmp,
// /var/lib/postgresql). A platform that does not say it counts only the browsable ones.
inline constexpr VolumeKeys volumeHoldsDataKey = 1u << 4;
inline constexpr VolumeKeys allVolumeKeys = volumeNameKey | volumeTotalCapacityKey |
                                            volumeAvailableCapacityForImportantUsageKey |
                                            volumeIsBrowsableKey | volumeHoldsDataKey;

// How long a refresh waits for the volumes' capacities: all volumes are asked at once, and this
// is the deadline for them all. A file system whose server is gone (a dead sshfs, an NFS hard
// mount) never answers; such a volume is left out of the refresh that asked, and not asked again
// while that question is still unanswered, so it costs one deadline and then nothing. One that
// answers late is shown with that late answer at the next refresh, and asked again without
// being waited for. One second is long for a healthy file system, even a remote one.
inline constexpr std::chrono::milliseconds volumeCapacityDeadline{1000};
// At most this many such unanswered questions are left waiting (each holds a thread blocked in
// the kernel, which costs little but its stack); volumes beyond them are left out without being
// asked. Many more than the dead mounts of a troubled machine, so a healthy volume that was
// never asked is still asked beside them.
inline constexpr std::size_t volumeCallsPendingAtMost = 128;

// A volume's resource values; each is absent when the volume does not report it or when it was
// not asked for.
struct VolumeResourceValues {
    std::optional<std::string> name;                                 // volume name
    std::optional<std::int64_t> totalCapacity;                       // bytes
    std::optional<std::int64_t> availableCapacityForImportantUsage;  // bytes
    std::optional<bool> isBrowsable;                                 // shown to the user
    std::optional<bool> holdsData = std::nullopt;  // counted though not browsable (see above)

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

    // The mounted volumes in the platform's order, each with the resource values of `keys`
    // (absent for a volume whose values missed volumeCapacityDeadline); absent when there is no
    // list at all.
    [[nodiscard]] virtual std::optional<std::vector<MountedVolume>> mountedVolumes(
        VolumeKeys keys) = 0;
    // All four resource values of every volume.
    [[nodiscard]] std::optional<std::vector<MountedVolume>> mountedVolumes() {
        return mountedVolumes(allVolumeKeys);
    }

    // The resource values of `keys` of one volume of the latest listing, fetched now; absent
    // when they cannot be fetched within volumeCapacityDeadline, or the volume is not in that
    // listing. Never waits longer than that deadline.
    [[nodiscard]] virtual std::optional<VolumeResourceValues> resourceValues(
        const MountedVolume& volume, VolumeKeys keys) = 0;

    // The resource values of one volume of a batch. `answered` false: the volume did not answer
    // within the deadline (or its earlier question is still unanswered), which is not the same as
    // a volume that answered that it has no values.
    struct Reply {
        std::optional<VolumeResourceValues> values;
        bool answered = true;

        bool operator==(const Reply&) const = default;
    };
    // The resource values of `keys` of each of `volumes`, of the latest listing, in their order,
    // all asked at once: the whole batch waits at most volumeCapacityDeadline. This one asks
    // each in turn, for a platform whose questions cannot wait on anyone; one whose questions
    // can replaces it.
    [[nodiscard]] virtual std::vector<Reply> resourceValuesOfAll(
        const std::vector<MountedVolume>& volumes, VolumeKeys keys) {
        std::vector<Reply> replies;
        replies.reserve(volumes.size());
        for (const MountedVolume& volume : volumes) {
            replies.push_back({resourceValues(volume, keys), true});
        }
        return replies;
    }
};

[[nodiscard]] std::shared_ptr<MountedVolumes> machineMountedVolumes();

// The platform's order for names shown in lists, for the user's locale: case differences
// ignored, runs of digits compared by their value ("Disk 2" before "Disk 10"). The comparison
// service is set up once per process, on first use, safely against concurrent first use; any
// thread.
[[nodiscard]] std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace orrelin::platform
