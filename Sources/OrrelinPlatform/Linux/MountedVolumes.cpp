// The mounted volumes of a Linux system: the mount table with labels and statvfs capacities.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <variant>

#include "OrrelinPlatform/Linux/MountTable.hpp"
#include "OrrelinPlatform/Linux/SystemRoot.hpp"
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

std::optional<VolumeResourceValues> LinuxMountedVolumes::valuesOf(const Mount& mount,
                                                                  VolumeKeys keys) {
    VolumeResourceValues values;
    if ((keys & (volumeTotalCapacityKey | volumeAvailableCapacityForImportantUsageKey)) != 0) {
        // statvfs waits for the file system's server, forever when it is gone (facts:
        // docs/platform/linux.md#statvfs), so it runs on a deadline worker, which owns copies of
        // all it uses, unless the answer cannot wait on anyone.
        std::string path = underRoot(root_, mount.entry.mountPoint);
        auto ask = [statvfs = statvfs_, path]() -> std::optional<struct statvfs> {
            struct statvfs status {};
            if (statvfs(path.c_str(), &status) != 0) {
                return std::nullopt;
            }
            return status;
        };
        std::optional<struct statvfs> answer;
        if (mount.capacityAtOnce) {
            answer = ask();
        } else if (auto inTime = capacityCalls_.call(path, std::move(ask))) {
            answer = std::move(*inTime);
        }
        if (!answer) {
            return std::nullopt;
        }
        const std::optional<Capacities> sizes = capacities(*answer);
        if (!sizes) {
            return std::nullopt;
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
    return values;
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

    std::vector<MountedVolume> volumes;
    volumes.reserve(entries.size());
    mounts_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!visible[i]) {
            continue;
        }
        const bool browsable = isBrowsable(entries[i]) && !repeated[i];
        const Mount& mount =
            mounts_.emplace_back(Mount{std::move(entries[i]), browsable, atOnce[i]});
        volumes.push_back({mount.entry.mountPoint, lastPathComponent(mount.entry.mountPoint),
                           valuesOf(mount, keys)});
    }
    return volumes;
}

std::optional<VolumeResourceValues> LinuxMountedVolumes::resourceValues(const MountedVolume& volume,
                                                                        VolumeKeys keys) {
    for (const Mount& mount : mounts_) {
        if (mount.entry.mountPoint == volume.path) {
            if ((keys & volumeNameKey) != 0 && !labelsRead_) {
                labels_ = readLabels(root_);
                labelsRead_ = true;
            }
            return valuesOf(mount, keys);
        }
    }
    return std::nullopt;
}

}  // namespace mounts

std::shared_ptr<MountedVolumes> machineMountedVolumes() {
    return std::make_shared<mounts::LinuxMountedVolumes>(systemRoot());
}

}  // namespace orrelin::platform
