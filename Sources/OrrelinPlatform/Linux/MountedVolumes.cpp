// The mounted volumes of a Linux system: the mount table with labels and statvfs capacities.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <variant>

#include "OrrelinPlatform/Linux/MountTable.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"
#include "OrrelinPlatform/Posix/RegularFile.hpp"

namespace orrelin::platform {
namespace mounts {
namespace {

namespace fs = std::filesystem;

// A mount table of more than this is no mount table (a fixture pointing at an endless file).
constexpr std::size_t kLargestTable = 64u << 20;

// A path of the system as seen through the root: "/media/x" under a fixture root is
// "<root>/media/x".
std::string underRoot(const fs::path& root, std::string_view path) {
    std::string result = root.string();
    while (!result.empty() && result.back() == '/') {
        result.pop_back();
    }
    result += path;
    return result;
}

std::vector<Label> readLabels(const fs::path& root) {
    std::vector<Label> labels;
    const fs::path directory = root / "dev/disk/by-label";
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError || target.empty()) {
            continue;  // udev keeps only links here
        }
        Label label;
        label.name = unescapeUdevName(it->path().filename().string());
        label.targetName = target.filename().string();
        const std::string resolved =
            target.is_absolute() ? underRoot(root, target.string()) : (directory / target).string();
        struct stat status {};
        if (::stat(resolved.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
            label.device = status.st_rdev;
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

// The device node name of a mount: "nvme0n1p2", "dm-0" for /dev/mapper/vg-root. It comes from
// the device number, through sysfs's /sys/dev/block/<major>:<minor> link, which the kernel
// answers from memory. Never by following the path the source names: a FUSE server sets its
// source text freely ("/dev/../<a dead mount>/x"), and a walk through a dead mount never
// returns. A device without a block device number (major 0: btrfs, bcachefs) is named by a
// source of the form "/dev/<name>", taken as text. Empty otherwise.
std::string deviceName(const fs::path& root, const MountInfoEntry& entry) {
    if (entry.major != 0) {
        std::error_code error;
        const fs::path target = fs::read_symlink(
            root / "sys/dev/block" /
                (std::to_string(entry.major) + ":" + std::to_string(entry.minor)),
            error);
        if (!error && !target.empty()) {
            return target.filename().string();
        }
    }
    const std::string_view source = entry.source;
    if (!source.starts_with("/dev/")) {
        return {};
    }
    const std::string_view name = source.substr(5);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return {};
    }
    return std::string(name);
}

}  // namespace

LinuxMountedVolumes::LinuxMountedVolumes(fs::path root, StatvfsFunction statvfs,
                                         std::chrono::steady_clock::duration capacityDeadline)
    : root_(std::move(root)),
      statvfs_(statvfs != nullptr ? statvfs : &::statvfs),
      capacityCalls_(capacityDeadline, volumeCallsPendingAtMost) {}

LinuxMountedVolumes::~LinuxMountedVolumes() {
    if (mountInfo_ >= 0) {
        ::close(mountInfo_);
    }
}

bool LinuxMountedVolumes::readMountTable() {
    if (mountInfo_ < 0) {
        const fs::path path = root_ / "proc/self/mountinfo";
        // Non-blocking and checked to be a regular file (as procfs files are): a FIFO planted
        // under a made-up root must not hold the refresh up in open() forever.
        auto opened = openRegularFile(path);
        auto* file = std::get_if<OpenRegularFile>(&opened);
        if (file == nullptr) {
            return false;
        }
        mountInfo_ = file->descriptor.release();
    }
    if (buffer_.empty()) {
        buffer_.resize(16384);
    }
    // The kernel hands out as many whole lines as fit, so a buffer as large as the table reads
    // it in one call; reading on from an offset is only for a table that outgrew the buffer.
    std::size_t length = 0;
    for (;;) {
        if (length == buffer_.size()) {
            if (buffer_.size() >= kLargestTable) {
                return false;
            }
            buffer_.resize(buffer_.size() * 2);
        }
        const ssize_t count = ::pread(mountInfo_, buffer_.data() + length, buffer_.size() - length,
                                      static_cast<off_t>(length));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(mountInfo_);  // opened afresh next time
            mountInfo_ = -1;
            return false;
        }
        if (count == 0) {
            break;
        }
        length += static_cast<std::size_t>(count);
    }
    length_ = length;
    return true;
}

std::vector<MountedVolumes::Reply> LinuxMountedVolumes::valuesOf(
    const std::vector<const Mount*>& mounts, VolumeKeys keys) {
    constexpr VolumeKeys capacityKeys =
        volumeTotalCapacityKey | volumeAvailableCapacityForImportantUsageKey;
    std::vector<Reply> replies(mounts.size());
    std::vector<std::optional<struct statvfs>> answers(mounts.size());
    if ((keys & capacityKeys) != 0) {
        // statvfs waits for the file system's server, forever when it is gone (facts:
        // docs/platform/linux.md#statvfs), so every mount whose answer could wait is asked on a
        // deadline worker, which owns copies of all it uses, all at once under one deadline.
        std::vector<DeadlineCalls<std::optional<struct statvfs>>::Call> calls;
        std::vector<std::size_t> asked;
        for (std::size_t i = 0; i < mounts.size(); ++i) {
            if (mounts[i] == nullptr) {
                continue;
            }
            std::string path = underRoot(root_, mounts[i]->entry.mountPoint);
            auto ask = [statvfs = statvfs_, path]() -> std::optional<struct statvfs> {
                struct statvfs status {};
                if (statvfs(path.c_str(), &status) != 0) {
                    return std::nullopt;
                }
                return status;
            };
            if (mounts[i]->capacityAtOnce) {
                answers[i] = ask();
            } else {
                calls.push_back({std::move(path), std::move(ask)});
                asked.push_back(i);
            }
        }
        if (!calls.empty()) {
            auto late = capacityCalls_.callAll(std::move(calls));
            for (std::size_t k = 0; k < asked.size(); ++k) {
                replies[asked[k]].answered = late[k].answered;
                if (late[k].result) {
                    answers[asked[k]] = std::move(*late[k].result);
                }
            }
        }
    }
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (mounts[i] == nullptr || !replies[i].answered) {
            continue;
        }
        const Mount& mount = *mounts[i];
        VolumeResourceValues values;
        if ((keys & capacityKeys) != 0) {
            const std::optional<Capacities> sizes =
                answers[i] ? capacities(*answers[i]) : std::nullopt;
            if (!sizes) {
                continue;  // it answered, and not with figures to believe
            }
            if ((keys & volumeTotalCapacityKey) != 0) {
                values.totalCapacity = sizes->total;
            }
            if ((keys & volumeAvailableCapacityForImportantUsageKey) != 0) {
                values.availableCapacityForImportantUsage = sizes->available;
            }
        }
        if ((keys & volumeNameKey) != 0 && !labels_.empty()) {
            const Label* label = labelFor(labels_, mount.entry.major, mount.entry.minor,
                                          deviceName(root_, mount.entry));
            if (label != nullptr) {
                values.name = label->name;
            }
        }
        if ((keys & volumeIsBrowsableKey) != 0) {
            values.isBrowsable = mount.browsable;
        }
        if ((keys & volumeHoldsDataKey) != 0) {
            values.holdsData = mount.holdsData;
        }
        replies[i].values = std::move(values);
    }
    return replies;
}

std::optional<std::vector<MountedVolume>> LinuxMountedVolumes::mountedVolumes(VolumeKeys keys) {
    mounts_.clear();
    labels_.clear();
    labelsRead_ = false;
    if (!readMountTable()) {
        return std::nullopt;
    }
    std::vector<MountInfoEntry> entries = parseMountInfo(std::string_view(buffer_.data(), length_));
    const std::vector<bool> visible = visibleEntries(entries);
    const std::vector<bool> repeated = repeatedFileSystems(entries, visible);
    // Under a made-up root the table's mounts are not the ones statvfs's paths pass through.
    const std::vector<bool> atOnce = root_ == "/" ? capacitiesAnsweredAtOnce(entries, visible)
                                                  : std::vector<bool>(entries.size(), false);
    if ((keys & volumeNameKey) != 0) {
        labels_ = readLabels(root_);
        labelsRead_ = true;
    }

    mounts_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (visible[i]) {
            const bool counted = holdsData(entries[i]) && !repeated[i];
            const bool browsable = counted && isBrowsable(entries[i]);
            mounts_.push_back(Mount{std::move(entries[i]), browsable, counted, atOnce[i]});
        }
    }
    std::vector<const Mount*> listed;
    listed.reserve(mounts_.size());
    for (const Mount& mount : mounts_) {
        listed.push_back(&mount);
    }
    std::vector<Reply> replies = valuesOf(listed, keys);
    std::vector<MountedVolume> volumes;
    volumes.reserve(mounts_.size());
    for (std::size_t i = 0; i < mounts_.size(); ++i) {
        const std::string& point = mounts_[i].entry.mountPoint;
        volumes.push_back({point, lastPathComponent(point), std::move(replies[i].values)});
    }
    return volumes;
}

std::vector<MountedVolumes::Reply> LinuxMountedVolumes::resourceValuesOfAll(
    const std::vector<MountedVolume>& volumes, VolumeKeys keys) {
    if ((keys & volumeNameKey) != 0 && !labelsRead_) {
        labels_ = readLabels(root_);
        labelsRead_ = true;
    }
    // The listing's mounts by mount point, so that each volume is found in log time.
    std::vector<const Mount*> byPoint;
    byPoint.reserve(mounts_.size());
    for (const Mount& mount : mounts_) {
        byPoint.push_back(&mount);
    }
    std::ranges::sort(byPoint, {}, [](const Mount* mount) -> const std::string& {
        return mount->entry.mountPoint;
    });
    std::vector<const Mount*> asked;
    asked.reserve(volumes.size());
    for (const MountedVolume& volume : volumes) {
        const auto found =
            std::ranges::lower_bound(byPoint, volume.path, {}, [](const Mount* mount) -> const std::string& {
                return mount->entry.mountPoint;
            });
        asked.push_back(found != byPoint.end() && (*found)->entry.mountPoint == volume.path
                            ? *found
                            : nullptr);
    }
    std::vector<Reply> replies = valuesOf(asked, keys);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i] == nullptr) {
            replies[i] = {std::nullopt, true};  // not in the listing: nothing to wait for
        }
    }
    return replies;
}

std::optional<VolumeResourceValues> LinuxMountedVolumes::resourceValues(const MountedVolume& volume,
                                                                        VolumeKeys keys) {
    return std::move(resourceValuesOfAll({volume}, keys).front().values);
}

}  // namespace mounts

std::shared_ptr<MountedVolumes> machineMountedVolumes() {
    return std::make_shared<mounts::LinuxMountedVolumes>(systemRoot());
}

}  // namespace orrelin::platform
