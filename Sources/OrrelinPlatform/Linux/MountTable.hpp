// The Linux mount table as the platform's list of mounted volumes. The kernel's
// /proc/self/mountinfo names every mount of this process's namespace (proc(5)); a filesystem's
// label comes from the links udev keeps in /dev/disk/by-label; capacities come from statvfs.
// The parsers here are pure and take the bytes, so the odd contents of these files (escaped
// blanks, truncated lines, optional fields) are tested alone; LinuxMountedVolumes reads through
// a root directory so tests point it at a fixture tree, and takes its statvfs as a seam.
//
// How Linux maps into the platform's shape, where that is a judgement:
// - name: the filesystem's label where it has one, else none, so the sampler names the volume
//   after its mount point's last component, as the platform does for an unnamed volume;
// - capacities as df(1) shows them, so that used ÷ total is df's Use%: total capacity is
//   (f_blocks − f_bfree + f_bavail) × f_frsize and the capacity for important usage
//   f_bavail × f_frsize, what an unprivileged user may still write. The blocks reserved for the
//   superuser count in neither: they are not the user's to fill, and counting them in the total
//   alone would show a full disk as 95% used;
// - holds data: every mounted file system that holds data a monitor watches (a full /boot or
//   /var/lib/postgresql is what a monitor is for), one volume per file system; not pseudo and
//   read-only image file systems, bind mounts (of a directory, or of a file system's root, which
//   looks like the file system itself) and subvolumes of a file system already in view (their
//   capacity is that file system's again), nor the kernel's own mount points (holdsData);
// - browsable: of those, what a desktop file manager shows: the root, home and data partitions,
//   network shares and removable media; not tmpfs, nor the system's own mount points (/boot,
//   /efi, under /run, /snap, /var/lib), which are listed after them;
// - statvfs is called only for the resource values that need it (the capacities), and the disk
//   sampler asks for those only of the volumes it shows: statvfs on an automount point mounts
//   the share behind it, and on an unreachable server it blocks.
#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/MountedVolumes.hpp"
#include "OrrelinPlatform/Posix/DeadlineCalls.hpp"

namespace orrelin::platform::mounts {

// One line of mountinfo, with the escapes of its path fields undone.
struct MountInfoEntry {
    unsigned major = 0;  // the filesystem's device number; major 0 for devices with none
    unsigned minor = 0;
    std::string root;        // the directory of the filesystem mounted here; "/" for all of it
    std::string mountPoint;  // where it is mounted, in this process's view
    std::string type;        // filesystem type ("ext4", "fuse.sshfs")
    std::string source;      // the mounted device ("/dev/nvme0n1p2") or a free-form text
    // The mount's own id and the id of the mount it sits on: a mount whose id is the parent of
    // another at the same point is covered by it. Unique while mounted; the parent of a
    // namespace's root lies outside the table.
    unsigned long mountId = 0;
    unsigned long parentId = 0;

    bool operator==(const MountInfoEntry&) const = default;
};

// The kernel's escapes in mount table fields undone: a backslash and three octal digits is that
// byte ("\040" a space, "\011" a tab, "\012" a newline, "\134" a backslash). A backslash not
// followed by three octal digits of a byte value stays as it is: the kernel never writes one,
// so it can only be a name's own backslash. Other bytes, UTF-8 or not, pass unchanged.
[[nodiscard]] std::string unescapeMountField(std::string_view field);

// udev's escapes in /dev/disk/by-* link names undone: "\x" and two hex digits is that byte
// ("My\x20Stick" is "My Stick"). Anything else, a malformed escape too, stays as it is.
[[nodiscard]] std::string unescapeUdevName(std::string_view name);

// One mountinfo line without its newline ("36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3
// /dev/root rw,errors=continue"): any number of optional fields before the "-" separator.
// Absent when the line is malformed: fewer fields than the format has, no separator, a device
// number that is not "major:minor" in range, or a path that is not absolute.
[[nodiscard]] std::optional<MountInfoEntry> parseMountInfoLine(std::string_view line);

// Every well-formed line of a mountinfo text, in order; malformed lines are left out. A last
// line without its newline is taken if it is well-formed.
[[nodiscard]] std::vector<MountInfoEntry> parseMountInfo(std::string_view text);

// True for file system types that hold no data of their own: kernel interfaces, read-only
// images (squashfs, erofs, iso9660), container layers (overlay), the automounter, and FUSE views
// of other file systems. node_exporter's default type exclusions are the anchor (facts:
// docs/platform/linux.md#volumes); tmpfs is not among them: it holds files and fills.
[[nodiscard]] bool holdsNoData(std::string_view type);

// True for the types above and for tmpfs: memory-backed file systems hold data, but not data a
// person opens in a file manager.
[[nodiscard]] bool isVirtualFileSystem(std::string_view type);

// True for the kernel's own mount points, left out of every list as node_exporter leaves them
// out: at or under /dev (devtmpfs and /dev/shm, whose figure is memory's), /proc and /sys, and
// under /run/credentials/, /var/lib/docker/ and /var/lib/containers/storage/ (a service's
// credentials, container layers).
[[nodiscard]] bool isKernelMountPoint(std::string_view path);

// True for mount points the system keeps for itself and file managers hide: /boot, /boot/efi,
// /efi, and anything at or under /proc, /sys, /dev, /run (but removable media under
// /run/media/...), /snap and under /var/lib.
[[nodiscard]] bool isSystemMountPoint(std::string_view path);

// Whether a mount holds data a monitor watches, shown or not: every mounted file system but the
// types of holdsNoData and the points of isKernelMountPoint, and not a bind mount of a folder
// or a subvolume (a mount root other than "/"), whose figures are those of a file system
// counted already where it is mounted whole or as the root (Fedora's /home is a subvolume of the
// root's btrfs). So /boot, /var/lib/postgresql, /tmp, /run and /run/user/<uid> hold data. The
// root "/" always does, whatever its file system (in a container it is an overlay).
[[nodiscard]] bool holdsData(const MountInfoEntry& entry);

// Whether a mount is one a person browses, shown first: one that holds data, is no tmpfs, and
// is not one of the system's own mount points. The root "/" always is.
[[nodiscard]] bool isBrowsable(const MountInfoEntry& entry);

// For each entry of a table, whether it mounts a filesystem (a device number) that another
// mount in view shows already: a bind mount of a filesystem's root ("mount --bind / /mnt/x")
// looks like a mount of the filesystem itself. The root "/" is never a repeat; any other mount
// is one when "/" or an earlier mount in view has the same device. Entries not in view
// (`visible` false) are no repeats and repeat nothing. Time n log n in the table's size.
[[nodiscard]] std::vector<bool> repeatedFileSystems(const std::vector<MountInfoEntry>& entries,
                                                    const std::vector<bool>& visible);

// Which entries are in view, from the mount tree rather than the table's order (a mount moved
// with "mount --move" onto a point keeps its older place in the table): of the mounts at one
// point, the one in view is the one no other mount there sits on (none has its id as parent);
// and a mount is in view only where its parent is the mount in view at the deepest point above
// it, since a mount made over a folder on the way hides what was mounted beneath. A parent that
// is not in the table (the namespace's root sits on one outside it) hides nothing; a mount that
// names itself as its parent sits on nothing. Where the ids do not decide (several mounts at a
// point, none on another), the last of them in the table is in view. Time n log n.
[[nodiscard]] std::vector<bool> visibleEntries(const std::vector<MountInfoEntry>& entries);

// True for the file system types whose statfs the kernel answers from counters it keeps in
// memory, without waiting for a server or a device: ext2, ext3, ext4, tmpfs, ramfs, devtmpfs
// (facts: docs/platform/linux.md#statvfs).
[[nodiscard]] bool answersCapacityFromMemory(std::string_view type);

// For each entry in view, whether statvfs on its mount point returns without waiting on anyone:
// its file system answers from memory, and so does every mount in view that the path to it
// passes through, since looking a name up in a network file system on the way waits for that
// server too. False for entries not in view.
[[nodiscard]] std::vector<bool> capacitiesAnsweredAtOnce(
    const std::vector<MountInfoEntry>& entries, const std::vector<bool>& visible);

// A filesystem label from /dev/disk/by-label and the device its link points to.
struct Label {
    std::string name;
    std::optional<dev_t> device;  // when the target is a block device
    std::string targetName;       // "nvme0n1p2" of "../../nvme0n1p2"
};

// The label of the filesystem on device major:minor whose mount names the device node
// `deviceName` ("nvme0n1p2", empty for a source that is no device): the link that resolves to
// exactly that device (major and minor: the partitions of a disk share the major), else, for a
// device number no link resolves to (major 0 of btrfs, a fixture tree without device nodes),
// the link whose target has that node name. Null when none matches.
[[nodiscard]] const Label* labelFor(const std::vector<Label>& labels, unsigned major,
                                    unsigned minor, std::string_view deviceName);

// The last component of a path: "/" for the root, "Data" for "/media/user/Data".
[[nodiscard]] std::string lastPathComponent(std::string_view path);

// blocks × blockSize in bytes; absent when the product does not fit a signed 64-bit value.
[[nodiscard]] std::optional<std::int64_t> byteCount(std::uint64_t blocks, std::uint64_t blockSize);

// The capacities of a statvfs answer: total and available for important usage; absent when a
// product overflows, which no real filesystem reports, so the answer is not to be believed.
struct Capacities {
    std::int64_t total = 0;
    std::int64_t available = 0;
};
[[nodiscard]] std::optional<Capacities> capacities(const struct statvfs& status);

// Has the shape of statvfs(3); tests replace it.
using StatvfsFunction = int (*)(const char* path, struct statvfs* status);

// The mounted volumes of a Linux system, read through a root directory: "/" on a machine, a
// fixture tree in tests, where `statvfs` is called on <root>/<mount point>. Every mount in view
// (visibleEntries) is listed in table order. Resources are absent for a mount whose statvfs
// fails or does not return within `capacityDeadline`, when a capacity was asked for; statvfs
// runs on workers (see Posix/DeadlineCalls.hpp), all mounts of a listing at once under that one
// deadline, and a mount whose statvfs is still pending is not asked again until it has
// returned. Only on the machine's own root, a mount whose capacities are answered
// at once (capacitiesAnsweredAtOnce) is asked on the caller's thread, which saves a handover to
// the worker and back: under another root the paths statvfs walks are not the ones the table
// describes. Not for concurrent use of one object.
class LinuxMountedVolumes : public MountedVolumes {
public:
    explicit LinuxMountedVolumes(
        std::filesystem::path root = "/", StatvfsFunction statvfs = nullptr,
        std::chrono::steady_clock::duration capacityDeadline = volumeCapacityDeadline);
    ~LinuxMountedVolumes() override;
    LinuxMountedVolumes(const LinuxMountedVolumes&) = delete;
    LinuxMountedVolumes& operator=(const LinuxMountedVolumes&) = delete;

    using MountedVolumes::mountedVolumes;

    // Absent when the mount table cannot be read. Opens the table on first use and keeps it
    // open; each call re-reads it and lists the labels, and asks statvfs once per mount only
    // when `keys` holds a capacity.
    [[nodiscard]] std::optional<std::vector<MountedVolume>> mountedVolumes(
        VolumeKeys keys) override;

    // From the mount of the latest listing at the volume's path; one statvfs when `keys` holds
    // a capacity, none otherwise.
    [[nodiscard]] std::optional<VolumeResourceValues> resourceValues(const MountedVolume& volume,
                                                                     VolumeKeys keys) override;
    // The same for many volumes, their statvfs asked all at once under one deadline.
    [[nodiscard]] std::vector<Reply> resourceValuesOfAll(const std::vector<MountedVolume>& volumes,
                                                         VolumeKeys keys) override;

private:
    struct Mount {
        MountInfoEntry entry;
        bool browsable = false;
        bool holdsData = false;
        bool capacityAtOnce = false;  // statvfs may be asked on the caller's thread
    };

    [[nodiscard]] bool readMountTable();
    // The values of `keys` of each mount (null: none, answered); the statvfs calls that can wait
    // are asked at once under one deadline.
    [[nodiscard]] std::vector<Reply> valuesOf(const std::vector<const Mount*>& mounts,
                                              VolumeKeys keys);

    std::filesystem::path root_;
    StatvfsFunction statvfs_;
    DeadlineCalls<std::optional<struct statvfs>> capacityCalls_;
    int mountInfo_ = -1;
    std::string buffer_;  // kept between calls; grows when the table outgrows it
    std::size_t length_ = 0;
    std::vector<Mount> mounts_;  // the mounts in view at the latest listing, in table order
    std::vector<Label> labels_;  // the labels at the latest listing, once read
    bool labelsRead_ = false;
};

}  // namespace orrelin::platform::mounts
