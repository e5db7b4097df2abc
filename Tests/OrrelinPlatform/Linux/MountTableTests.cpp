// The mount table as the platform's volume list: the kernel's escapes, malformed and truncated
// lines, which mounts a user browses, labels from udev's links, capacities from statvfs with
// their overflow guard, and the fixture machines read end to end with a stand-in statvfs.
#include "OrrelinPlatform/Linux/MountTable.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinCore/Samplers/DiskSampler.hpp"
#include "Support/BlockingOpen.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/RootMount.hpp"

namespace orrelin::platform::mounts {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = ORRELIN_FIXTURES_DIR;

TEST(MountTableTests, UndoesTheKernelsOctalEscapes) {
    struct Row {
        std::string field;
        std::string expected;
    };
    const Row rows[] = {
        {"/media/alex/My\\040Stick", "/media/alex/My Stick"},
        {"tab\\011here", "tab\there"},
        {"new\\012line", "new\nline"},
        {"back\\134slash", "back\\slash"},
        {"\\134040", "\\040"},  // an escaped backslash does not start another escape
        {"\\1234", "S4"},       // three digits make a byte; the fourth is text
        {"\\377", "\xff"},
        {"\\09", "\\09"},    // malformed: not three octal digits
        {"\\400", "\\400"},  // beyond a byte
        {"end\\04", "end\\04"},
        {"end\\", "end\\"},
        {"\\", "\\"},
        {"caf\xc3\xa9 \xff\xfe", "caf\xc3\xa9 \xff\xfe"},  // other bytes pass unchanged
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(unescapeMountField(row.field), row.expected);
    }
}

TEST(MountTableTests, UndoesUdevsHexEscapes) {
    struct Row {
        std::string name;
        std::string expected;
    };
    const Row rows[] = {
        {"My\\x20Stick", "My Stick"}, {"Films\\x2c\\x20Music", "Films, Music"},
        {"\\x28NVMe\\x29", "(NVMe)"}, {"\\x2C\\x2c", ",,"},  // either case of hex digit
        {"\\x5cx20", "\\x20"},   // an escaped backslash does not start another escape
        {"bad\\x2", "bad\\x2"},  // malformed escapes stay as they are
        {"bad\\xzz", "bad\\xzz"},     {"bad\\y20", "bad\\y20"},
        {"bad\\", "bad\\"},           {"CAMERA_SD", "CAMERA_SD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unescapeUdevName(row.name), row.expected);
    }
}

constexpr std::string_view kRootLine =
    "30 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro";

TEST(MountTableTests, ParsesMountInfoLines) {
    struct Row {
        std::string line;
        std::optional<MountInfoEntry> expected;
    };
    const Row rows[] = {
        {std::string(kRootLine), MountInfoEntry{259, 2, "/", "/", "ext4", "/dev/nvme0n1p2", 30, 1}},
        // no optional fields, and several
        {"36 35 98:0 /mnt1 /mnt2 rw,noatime - ext3 /dev/root rw,errors=continue",
         MountInfoEntry{98, 0, "/mnt1", "/mnt2", "ext3", "/dev/root", 36, 35}},
        {"702 700 0:61 / /mnt/nas rw shared:452 master:450 propagate_from:2 unbindable - cifs "
         "//nas/share rw",
         MountInfoEntry{0, 61, "/", "/mnt/nas", "cifs", "//nas/share", 702, 700}},
        // escapes in every path field
        {"812 30 8:1 /a\\040b /media/alex/My\\040Stick rw - vfat /dev/disk\\011x rw",
         MountInfoEntry{8, 1, "/a b", "/media/alex/My Stick", "vfat", "/dev/disk\tx", 812, 30}},
        // bytes that are not UTF-8 pass through
        {"5 1 8:2 / /media/\xff\xfe rw - ext4 /dev/sdb2 rw",
         MountInfoEntry{8, 2, "/", "/media/\xff\xfe", "ext4", "/dev/sdb2", 5, 1}},
        // a namespace file's root is no path; an empty source is still a field
        {"4 1 0:4 net:[4026531840] /run/netns/a rw - nsfs nsfs rw",
         MountInfoEntry{0, 4, "net:[4026531840]", "/run/netns/a", "nsfs", "nsfs", 4, 1}},
        {"4 1 0:4 / /x rw - tmpfs  rw", MountInfoEntry{0, 4, "/", "/x", "tmpfs", "", 4, 1}},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"30 1 259:2 / / rw,relatime shared:1 ext4 /dev/nvme0n1p2 rw", std::nullopt},  // no "-"
        {"30 1 259 / / rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},
        {"30 1 a:b / / rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},
        {"30 1 259:-2 / / rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},
        {"30 1 99999999999:2 / / rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},
        {"x 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},
        {"30 1 259:2 / relative rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},
        {"30 1 259:2 / / rw - ", std::nullopt},
        {"30  1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw", std::nullopt},  // fields shifted
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(parseMountInfoLine(row.line), row.expected);
    }
}

// Every cut of a line either gives nothing or the whole line's meaning: a line cut before its
// last field never passes for a mount with a shortened device or mount point.
TEST(MountTableTests, ATruncatedLineNeverPassesForAnotherMount) {
    const std::string line =
        "812 30 8:1 / /media/alex/My\\040Stick rw,nosuid shared:520 - vfat /dev/sda1 rw,uid=1000";
    const std::optional<MountInfoEntry> whole = parseMountInfoLine(line);
    ASSERT_TRUE(whole);
    const std::size_t lastField = line.rfind(' ') + 1;
    for (std::size_t length = 0; length < line.size(); ++length) {
        SCOPED_TRACE(line.substr(0, length));
        const std::optional<MountInfoEntry> cut = parseMountInfoLine(line.substr(0, length));
        if (length <= lastField) {
            EXPECT_EQ(cut, std::nullopt);
        } else {
            EXPECT_EQ(cut, whole);
        }
    }
}

TEST(MountTableTests, ParsesEveryWellFormedLineOfATable) {
    const std::string text = std::string(kRootLine) +
                             "\n"
                             "garbage line\n"
                             "\n"
                             "51 30 259:4 / /home rw,relatime shared:30 - ext4 /dev/nvme0n1p4 rw\n"
                             "45 30 0:38 / /tmp rw - tmpfs tmpfs rw";  // no final newline
    const std::vector<MountInfoEntry> entries = parseMountInfo(text);
    const std::vector<MountInfoEntry> expected = {
        {259, 2, "/", "/", "ext4", "/dev/nvme0n1p2", 30, 1},
        {259, 4, "/", "/home", "ext4", "/dev/nvme0n1p4", 51, 30},
        {0, 38, "/", "/tmp", "tmpfs", "tmpfs", 45, 30},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(parseMountInfo("").empty());
    EXPECT_TRUE(parseMountInfo("\n\n").empty());
}

TEST(MountTableTests, BrowsesWhatAPersonWouldOpen) {
    struct Row {
        std::string type;
        std::string root;
        std::string mountPoint;
        bool browsable;
    };
    const Row rows[] = {
        {"ext4", "/", "/", true},
        {"overlay", "/", "/", true},  // a container's root
        {"btrfs", "/@", "/", true},   // a root subvolume is still the root
        {"ext4", "/", "/home", true},
        {"btrfs", "/", "/mnt/backup", true},
        {"vfat", "/", "/media/alex/My Stick", true},
        {"exfat", "/", "/run/media/alex/CAMERA_SD", true},
        {"fuse.sshfs", "/", "/home/alex/remote", true},
        {"cifs", "/", "/mnt/nas", true},
        {"ext4", "/alex/site", "/srv/www", false},  // a bind mount of a directory
        {"btrfs", "/@snapshots", "/mnt/backup/.snapshots", false},
        {"ext4", "/", "/boot", false},
        {"vfat", "/", "/boot/efi", false},
        {"vfat", "/", "/efi", false},
        {"ext4", "/", "/bootstrap", true},  // not /boot
        {"ext4", "/", "/run/media", false},
        {"ext4", "/", "/run/mediaserver", false},
        {"ext4", "/", "/run/foo", false},
        {"ext4", "/", "/var/lib/docker", false},
        {"ext4", "/", "/var/library", true},
        {"ext4", "/", "/snap/core22/1380", false},
        {"ext4", "/", "/dev/shm", false},
        {"ext4", "/", "/sys", false},
        {"ext4", "/", "/proc/sys/fs/binfmt_misc", false},
        {"ext4", "/", "/system", true},
        {"proc", "/", "/mnt/proc", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type + " " + row.root + " at " + row.mountPoint);
        EXPECT_EQ(isBrowsable({0, 0, row.root, row.mountPoint, row.type, "x"}), row.browsable);
    }
    for (std::string_view type :
         {"proc",           "sysfs",   "cgroup",    "cgroup2",    "tmpfs",
          "devtmpfs",       "devpts",  "overlay",   "squashfs",   "securityfs",
          "debugfs",        "tracefs", "pstore",    "bpf",        "configfs",
          "fusectl",        "mqueue",  "hugetlbfs", "autofs",     "binfmt_misc",
          "efivarfs",       "nsfs",    "ramfs",     "rpc_pipefs", "fuse.portal",
          "fuse.gvfsd-fuse"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(isBrowsable({0, 0, "/", "/mnt/x", std::string(type), "x"}));
    }
}

// Every mounted file system that holds data counts, browsed or not: a full /boot or
// /var/lib/postgresql is what a monitor is for. Pseudo and read-only image file systems, the
// kernel's own mount points and bind mounts of folders do not (node_exporter's default
// exclusions are the anchor).
TEST(MountTableTests, CountsEveryFileSystemThatHoldsData) {
    struct Row {
        std::string type;
        std::string root;
        std::string mountPoint;
        bool holdsData;
        bool browsable;
    };
    const Row rows[] = {
        {"ext4", "/", "/", true, true},
        {"overlay", "/", "/", true, true},  // a container's root
        {"ext4", "/", "/boot", true, false},
        {"vfat", "/", "/boot/efi", true, false},
        {"ext4", "/", "/var/lib/postgresql", true, false},
        {"ext4", "/", "/srv/data", true, true},
        {"xfs", "/", "/var/lib/docker", true, false},  // the disk that holds the images
        {"tmpfs", "/", "/tmp", true, false},
        {"tmpfs", "/", "/tmp/scratch", true, false},
        {"tmpfs", "/", "/run", true, false},
        {"tmpfs", "/", "/run/lock", true, false},
        {"tmpfs", "/", "/run/user/1000", true, false},
        {"nfs4", "/", "/mnt/nas", true, true},
        {"fuse.sshfs", "/", "/home/alex/remote", true, true},
        {"tmpfs", "/", "/dev/shm", false, false},  // the kernel's own, as node_exporter has it
        {"devtmpfs", "/", "/dev", false, false},
        {"ramfs", "/", "/run/credentials/ssh.service", false, false},
        {"tmpfs", "/", "/run/credentials/ssh.service", false, false},
        {"overlay", "/", "/var/lib/docker/overlay2/1f/merged", false, false},
        {"ext4", "/", "/var/lib/containers/storage/overlay", false, false},
        {"squashfs", "/", "/snap/core22/1380", false, false},
        {"erofs", "/", "/mnt/image", false, false},
        {"iso9660", "/", "/media/alex/DVD", false, false},
        {"overlay", "/", "/mnt/merged", false, false},
        {"ext4", "/srv", "/mnt/bound", false, false},  // a bind mount of a folder
        {"proc", "/", "/mnt/proc", false, false},
        {"ext4", "/", "/proc/sys/fs/binfmt_misc", false, false},
        {"fuse.portal", "/", "/run/user/1000/doc", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type + " " + row.root + " at " + row.mountPoint);
        const MountInfoEntry entry{0, 0, row.root, row.mountPoint, row.type, "x"};
        EXPECT_EQ(holdsData(entry), row.holdsData);
        EXPECT_EQ(isBrowsable(entry), row.browsable);
    }
}

TEST(MountTableTests, NamesAPathByItsLastComponent) {
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"/", "/"}, {"/home", "home"}, {"/media/alex/My Stick", "My Stick"}, {"/mnt/x/", "x"}};
    for (const auto& [path, last] : rows) {
        EXPECT_EQ(lastPathComponent(path), last) << path;
    }
}

struct statvfs filesystem(std::uint64_t blocks, std::uint64_t available, std::uint64_t unit,
                          std::uint64_t free = 0) {
    struct statvfs status {};
    status.f_bsize = 4096;
    status.f_frsize = unit;
    status.f_blocks = blocks;
    status.f_bfree = free != 0 ? free : available;
    status.f_bavail = available;
    return status;
}

TEST(MountTableTests, CapacitiesNeverOverflowIntoAWrongFigure) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Row {
        const char* what;
        struct statvfs status;
        std::optional<std::int64_t> total;  // absent: the whole answer is dismissed
        std::int64_t available;
    };
    const Row rows[] = {
        // As df counts: the 50 blocks reserved for the superuser (free, yet not available)
        // are in neither figure, so used ÷ total is df's Use%.
        {"ordinary", filesystem(1000, 250, 4096, 300), 950 * 4096, 1024000},
        // This machine's root as df showed it: 264212084 1K-blocks, 18169952 used, 82167236
        // available, 19% (df rounds up): 18.1% used of used + available.
        {"a large reserve", filesystem(66053021, 20541809, 4096, 61510533),
         (66053021 - 61510533 + 20541809) * std::int64_t{4096}, 20541809 * std::int64_t{4096}},
        {"more free than blocks", filesystem(100, 50, 4096, 101), std::nullopt, 0},
        {"largest that fits", filesystem(kMax / 4096, 0, 4096), kMax / 4096 * 4096, 0},
        {"one block more", filesystem(kMax / 4096 + 1, 0, 4096), std::nullopt, 0},
        {"available overflows", filesystem(10, kMax, 2), std::nullopt, 0},
        {"counts beyond 63 bits", filesystem(std::uint64_t{1} << 63, 0, 1), std::nullopt, 0},
        {"no fragment size: block size", filesystem(10, 5, 0), 40960, 20480},
        {"empty", filesystem(0, 0, 4096), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<Capacities> sizes = capacities(row.status);
        ASSERT_EQ(sizes.has_value(), row.total.has_value());
        if (sizes) {
            EXPECT_EQ(sizes->total, *row.total);
            EXPECT_EQ(sizes->available, row.available);
        }
    }
}

// A label belongs to the partition whose device number is exactly the mount's: the partitions
// of one disk share its major number, so a match on the major alone would give every partition
// the first one's label. The node name decides only where no link resolves to a device.
TEST(MountTableTests, MatchesLabelsByTheWholeDeviceNumber) {
    const std::vector<Label> labels = {
        {"EFI", makedev(259, 1), "nvme0n1p1"},
        {"Data", makedev(259, 3), "nvme0n1p3"},
        {"Stick", makedev(8, 17), "sdb1"},
        {"Backup", std::nullopt, "sdc1"},  // btrfs: the mount shows an anonymous device
    };
    struct Row {
        const char* what;
        unsigned major;
        unsigned minor;
        std::string_view deviceName;
        const char* label;  // null: none
    };
    const Row rows[] = {
        {"the second partition of a disk", 259, 3, "whatever", "Data"},
        {"a partition that shares the disk's major and has no label", 259, 2, "nvme0n1p2", nullptr},
        {"minor numbers alike, majors not", 8, 3, "sda3", nullptr},
        {"by device number though the node name differs", 8, 17, "dm-7", "Stick"},
        {"anonymous device, by node name", 0, 48, "sdc1", "Backup"},
        {"anonymous device without a node", 0, 48, "", nullptr},
        {"device number unknown to the links, by node name", 253, 0, "nvme0n1p1", "EFI"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Label* label = labelFor(labels, row.major, row.minor, row.deviceName);
        if (row.label == nullptr) {
            EXPECT_EQ(label, nullptr) << label->name;
        } else {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->name, row.label);
        }
    }
    EXPECT_EQ(labelFor({}, 259, 3, "nvme0n1p3"), nullptr);
}

// Which mount is in view follows the mount tree, not the table's order: "mount --move" keeps a
// mount's older place in the table, above the mount it now sits on.
TEST(MountTableTests, TheMountInViewFollowsTheMountTree) {
    struct Row {
        const char* what;
        std::string table;
        std::vector<bool> visible;
    };
    const Row rows[] = {
        {"a dead FUSE mount moved onto an ext4 mount point: listed first, it sits on top",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "40 41 0:50 / /srv/data rw - fuse.sshfs dead rw\n"
         "41 1 7:0 / /srv/data rw - ext4 /dev/loop0 rw\n",
         {true, true, false}},
        {"three mounts stacked at one point, listed top first",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "52 51 0:52 / /mnt/a rw - tmpfs c rw\n"
         "51 50 0:51 / /mnt/a rw - tmpfs b rw\n"
         "50 1 0:50 / /mnt/a rw - tmpfs a rw\n",
         {true, true, false, false}},
        {"a mount on a covered mount is out of view",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "50 1 8:1 / /mnt/a rw - ext4 /dev/sda1 rw\n"
         "51 50 8:2 / /mnt/a/b rw - ext4 /dev/sda2 rw\n"
         "52 50 0:52 / /mnt/a rw - nfs4 server:/x rw\n",
         {true, false, false, true}},
        {"a mount over a folder on the way hides what was mounted beneath it",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "50 1 8:1 / /mnt/a/b rw - ext4 /dev/sda1 rw\n"
         "51 1 0:51 / /mnt rw - tmpfs tmpfs rw\n"
         "52 51 8:2 / /mnt/c rw - ext4 /dev/sda2 rw\n",
         {true, false, true, true}},
        {"a mount that is its own parent, and one on a parent outside the table",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "60 60 8:1 / /mnt/self rw - ext4 /dev/sda1 rw\n"
         "61 999 8:2 / /mnt/outside rw - ext4 /dev/sda2 rw\n",
         {true, true, true}},
        {"two mounts at a point that the ids do not order: the later line",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "70 1 8:1 / /mnt/x rw - ext4 /dev/sda1 rw\n"
         "71 1 8:2 / /mnt/x rw - ext4 /dev/sda2 rw\n",
         {true, false, true}},
        {"two mounts that name each other as parent still leave one in view",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "80 81 8:1 / /mnt/y rw - ext4 /dev/sda1 rw\n"
         "81 80 8:2 / /mnt/y rw - ext4 /dev/sda2 rw\n",
         {true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<MountInfoEntry> entries = parseMountInfo(row.table);
        ASSERT_EQ(entries.size(), row.visible.size());
        EXPECT_EQ(visibleEntries(entries), row.visible);
    }
}

// One volume per filesystem: a second mount of a device already in view (a bind mount of a
// filesystem's root looks just like the filesystem) repeats it, whatever its place; the root
// "/" never does.
TEST(MountTableTests, ASecondMountOfAFileSystemIsARepeat) {
    struct Row {
        const char* what;
        std::string table;
        std::vector<bool> repeated;
    };
    const Row rows[] = {
        {"bind mount of the root filesystem",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 259:3 / /home rw - ext4 /dev/nvme0n1p3 rw\n"
         "3 1 259:2 / /mnt/x rw - ext4 /dev/nvme0n1p2 rw\n",
         {false, false, true}},
        {"the root's filesystem seen first elsewhere: the root still shows",
         "1 0 259:2 / /mnt/early rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n",
         {true, false}},
        {"a second mount of a data disk, and of a hidden system partition",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
         "3 1 8:1 / /media/data rw - ext4 /dev/sda1 rw\n"
         "4 1 8:1 / /srv/data rw - ext4 /dev/sda1 rw\n"
         "5 1 259:1 / /tmp/x/boot/efi rw - vfat /dev/nvme0n1p1 rw\n",
         {false, false, false, true, true}},
        {"a mount hidden under another repeats nothing",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 8:1 / /mnt/a rw - ext4 /dev/sda1 rw\n"
         "3 1 0:50 / /mnt/a rw - nfs4 server:/export rw\n"
         "4 1 8:1 / /mnt/b rw - ext4 /dev/sda1 rw\n",
         {false, false, false, false}},
        {"different anonymous devices are different filesystems",
         "1 0 0:30 / / rw - overlay overlay rw\n"
         "2 1 0:31 / /mnt/a rw - nfs4 a:/x rw\n"
         "3 1 0:32 / /mnt/b rw - nfs4 b:/x rw\n"
         "4 1 0:31 / /mnt/c rw - nfs4 a:/x rw\n",
         {false, false, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<MountInfoEntry> entries = parseMountInfo(row.table);
        ASSERT_EQ(entries.size(), row.repeated.size());
        EXPECT_EQ(repeatedFileSystems(entries, visibleEntries(entries)), row.repeated);
    }
}

// The stand-in statvfs: answers by mount point, for the fixture root in use; a mount point
// without an answer fails as an unreachable one does.
fs::path gRoot;
std::map<std::string, struct statvfs> gFilesystems;
std::vector<std::string> gAsked;
std::mutex gAskedMutex;

int fakeStatvfs(const char* path, struct statvfs* status) {
    std::string_view asked(path);
    const std::string root = gRoot.string();
    if (!asked.starts_with(root)) {
        return -1;
    }
    asked.remove_prefix(root.size());
    {
        // The volumes of a listing are asked at once, on several workers.
        const std::lock_guard lock(gAskedMutex);
        gAsked.emplace_back(asked);
    }
    const auto found = gFilesystems.find(std::string(asked));
    if (found == gFilesystems.end()) {
        errno = EACCES;
        return -1;
    }
    *status = found->second;
    return 0;
}

// The entries of the mount table under a root.
std::vector<MountInfoEntry> tableEntries(const fs::path& root) {
    std::ifstream file(root / "proc/self/mountinfo");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return parseMountInfo(text);
}

// Every mount point of a table has a filesystem of `blocks` 4 KiB blocks, a quarter free.
void answerEveryMount(const fs::path& root, std::uint64_t blocks = 1000) {
    gRoot = root;
    gFilesystems.clear();
    gAsked.clear();
    for (const MountInfoEntry& entry : tableEntries(root)) {
        gFilesystems[entry.mountPoint] = filesystem(blocks, blocks / 4, 4096);
    }
}

// A volume's values from the stand-in statvfs; a browsable volume holds data, and so may one
// that is not browsable (`holdsData`).
VolumeResourceValues values(std::optional<std::string> name, bool browsable,
                            bool holdsData = false) {
    return {std::move(name), 4096000, 1024000, browsable, browsable || holdsData};
}

TEST(MountTableTests, ListsTheLaptopsMountsWithLabelsAndBrowsability) {
    const fs::path root = kFixtures / "machine-laptop";
    answerEveryMount(root);
    gFilesystems.erase("/run/user/1000/gvfs");  // a FUSE daemon that does not answer
    LinuxMountedVolumes table(root, &fakeStatvfs);
    const std::optional<std::vector<MountedVolume>> volumes = table.mountedVolumes();
    ASSERT_TRUE(volumes);
    const std::vector<MountedVolume> expected = {
        {"/sys", "sys", values(std::nullopt, false)},
        {"/proc", "proc", values(std::nullopt, false)},
        {"/dev", "dev", values(std::nullopt, false)},
        {"/dev/pts", "pts", values(std::nullopt, false)},
        {"/run", "run", values(std::nullopt, false, true)},  // a tmpfs holds files
        {"/", "/", values(std::nullopt, true)},  // the root's partition has no label
        {"/sys/kernel/security", "security", values(std::nullopt, false)},
        {"/sys/fs/cgroup", "cgroup", values(std::nullopt, false)},
        {"/sys/fs/cgroup/memory", "memory", values(std::nullopt, false)},
        {"/tmp", "tmp", values(std::nullopt, false, true)},
        {"/boot", "boot", values("boot", false, true)},  // hidden, and watched when it fills
        {"/boot/efi", "efi", values("ESP", false, true)},
        {"/home", "home", values("home", true)},
        {"/snap/core22/1380", "1380", values(std::nullopt, false)},  // a read-only image
        {"/srv/www", "www", values("home", false)},  // a directory of the home partition
        {"/run/user/1000", "1000", values(std::nullopt, false, true)},
        {"/run/user/1000/doc", "doc", values(std::nullopt, false)},
        {"/run/user/1000/gvfs", "gvfs", std::nullopt},
        // the automount point hidden by the share mounted over it
        {"/mnt/nas", "nas", values(std::nullopt, true)},
        {"/media/alex/My Stick", "My Stick", values("My Stick", true)},
    };
    EXPECT_EQ(*volumes, expected);
    // statvfs is asked once per listed mount, through the root.
    EXPECT_EQ(gAsked.size(), expected.size());
}

TEST(MountTableTests, TheDesktopListsItsVolumesInDisplayOrder) {
    const fs::path root = kFixtures / "machine-desktop";
    answerEveryMount(root);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);  // names in English order
    DiskSampler sampler(std::make_shared<LinuxMountedVolumes>(root, &fakeStatvfs));
    const std::vector<VolumeUsage> volumes = sampler.sample();
    // The six a person browses, and those that hold data but are hidden (browsable false).
    const std::vector<VolumeUsage> expected = {
        {"/", "/", 4096000, 1024000},
        {"1000", "/run/user/1000", 4096000, 1024000, false},
        {"Backup", "/mnt/backup", 4096000, 1024000},  // btrfs: matched by device name
        {"CAMERA_SD", "/run/media/alex/CAMERA_SD", 4096000, 1024000},
        {"EFI", "/efi", 4096000, 1024000, false},
        {"Games Library (NVMe 2 TB)", "/mnt/games", 4096000, 1024000},
        {"home", "/home", 4096000, 1024000},
        {"Media Archive - Films, Music and Scans", "/mnt/media", 4096000, 1024000},
        {"run", "/run", 4096000, 1024000, false},
        {"tmp", "/tmp", 4096000, 1024000, false},
    };
    EXPECT_EQ(volumes, expected);
    // statvfs is asked of the volumes listed and of no other mount of the table's 26: not of
    // the binfmt_misc automount point, which it would mount.
    std::vector<std::string> asked = gAsked;
    std::ranges::sort(asked);
    const std::vector<std::string> shown = {
        "/",    "/efi", "/home", "/mnt/backup", "/mnt/games", "/mnt/media", "/run",
        "/run/media/alex/CAMERA_SD", "/run/user/1000", "/tmp"};
    EXPECT_EQ(asked, shown);
}

// The resource values of one volume of the latest listing, fetched alone: statvfs only for a
// capacity, and nothing for a path the listing did not have.
TEST(MountTableTests, FetchesOneVolumesValuesAndAsksStatvfsOnlyForCapacities) {
    const fs::path root = kFixtures / "machine-desktop";
    answerEveryMount(root);
    LinuxMountedVolumes table(root, &fakeStatvfs);
    const std::optional<std::vector<MountedVolume>> volumes =
        table.mountedVolumes(volumeNameKey | volumeIsBrowsableKey);
    ASSERT_TRUE(volumes);
    EXPECT_TRUE(gAsked.empty());
    const auto games = std::ranges::find(*volumes, std::string("/mnt/games"), &MountedVolume::path);
    ASSERT_NE(games, volumes->end());
    EXPECT_EQ(games->resources, (VolumeResourceValues{"Games Library (NVMe 2 TB)", std::nullopt,
                                                      std::nullopt, true}));
    EXPECT_EQ(table.resourceValues(*games, volumeTotalCapacityKey),
              (VolumeResourceValues{std::nullopt, 4096000, std::nullopt, std::nullopt}));
    EXPECT_EQ(gAsked, std::vector<std::string>{"/mnt/games"});
    EXPECT_EQ(table.resourceValues({"/mnt/elsewhere", "elsewhere", std::nullopt}, allVolumeKeys),
              std::nullopt);
    gFilesystems.erase("/mnt/games");  // an unreachable filesystem: no values at all
    EXPECT_EQ(table.resourceValues(*games, allVolumeKeys), std::nullopt);
    EXPECT_EQ(gAsked.size(), 2u);
}

TEST(MountTableTests, GuardsCapacitiesThatDoNotFit) {
    const fs::path root = kFixtures / "machine-desktop";
    answerEveryMount(root);
    gFilesystems["/mnt/media"] = filesystem(std::uint64_t{1} << 60, 1, 4096);
    gFilesystems["/mnt/games"] = filesystem(1000, std::uint64_t{1} << 60, 4096);
    LinuxMountedVolumes table(root, &fakeStatvfs);
    const std::optional<std::vector<MountedVolume>> volumes = table.mountedVolumes();
    ASSERT_TRUE(volumes);
    int checked = 0;
    for (const MountedVolume& volume : *volumes) {
        if (volume.path == "/mnt/media" || volume.path == "/mnt/games") {
            EXPECT_EQ(volume.resources, std::nullopt) << volume.path;
            ++checked;
        } else {
            EXPECT_NE(volume.resources, std::nullopt) << volume.path;
        }
    }
    EXPECT_EQ(checked, 2);
}

// A scratch root with its own mount table and label links.
class ScratchRoot {
public:
    // Named after the process too: other checkouts may run this suite at the same time.
    explicit ScratchRoot(const std::string& name)
        : root_(fs::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "proc/self");
        fs::create_directories(root_ / "dev/disk/by-label");
    }
    ~ScratchRoot() { fs::remove_all(root_); }

    void writeTable(const std::string& text) const {
        // Rewritten in place, as the kernel's file is: an open descriptor sees the new text.
        std::ofstream(root_ / "proc/self/mountinfo", std::ios::trunc) << text;
    }
    const fs::path& path() const { return root_; }

private:
    fs::path root_;
};

// A mount's device is named from its device number through sysfs, never by following the path
// its source names: a FUSE server chooses that text freely, and a path through a dead mount
// would never return. Here the source paths lead to links that name other devices: they are
// not followed.
TEST(MountTableTests, NamesAMountsDeviceByItsNumberNeverByItsSourcePath) {
    ScratchRoot root("mounts-devices");
    fs::create_directories(root.path() / "sys/dev/block");
    fs::create_directories(root.path() / "dev/mapper");
    fs::create_directories(root.path() / "elsewhere");
    fs::create_symlink("../../devices/virtual/block/dm-0", root.path() / "sys/dev/block/254:0");
    fs::create_symlink("../dm-7", root.path() / "dev/mapper/vg-data");
    fs::create_symlink("../dev/sda1", root.path() / "elsewhere/link");
    fs::create_symlink("../../dm-0", root.path() / "dev/disk/by-label/Data\\x20Pool");
    fs::create_symlink("../../dm-7", root.path() / "dev/disk/by-label/Wrong");
    fs::create_symlink("../../sda1", root.path() / "dev/disk/by-label/Plain");
    fs::create_symlink("../../sdz9", root.path() / "dev/disk/by-label/Elsewhere");
    root.writeTable(
        "1 0 254:0 / /srv/data rw - ext4 /dev/mapper/vg-data rw\n"
        "2 0 8:1 / /mnt/plain rw - ext4 /dev/sda1 rw\n"
        "3 0 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
        "4 0 0:41 / /mnt/fuse rw - fuse.x /dev/../elsewhere/link rw\n"
        "5 0 0:42 / /mnt/pool rw - btrfs /dev/sda1 rw\n");
    answerEveryMount(root.path());
    LinuxMountedVolumes table(root.path(), &fakeStatvfs);
    const auto volumes = table.mountedVolumes();
    ASSERT_TRUE(volumes);
    ASSERT_EQ(volumes->size(), 5u);
    EXPECT_EQ((*volumes)[0].resources->name, "Data Pool");  // dm-0 by its number, not dm-7
    EXPECT_EQ((*volumes)[1].resources->name, "Plain");      // no sysfs link: named /dev/sda1
    EXPECT_EQ((*volumes)[2].resources->name, std::nullopt);  // no device at all
    EXPECT_EQ((*volumes)[3].resources->name, std::nullopt);  // its source path is not followed
    EXPECT_EQ((*volumes)[4].resources->name, "Plain");       // major 0 named by its source text
}

TEST(MountTableTests, RereadsTheTableEveryTimeAndGrowsWithIt) {
    ScratchRoot root("mounts-reread");
    root.writeTable(std::string(kRootLine) + "\n");
    answerEveryMount(root.path());
    LinuxMountedVolumes table(root.path(), &fakeStatvfs);
    ASSERT_EQ(table.mountedVolumes().value().size(), 1u);

    // A table far larger than any first buffer, with a removable disk at its end.
    std::string text = std::string(kRootLine) + "\n";
    for (int i = 0; i < 2000; ++i) {
        text += std::to_string(100 + i) + " 30 0:" + std::to_string(100 + i) +
                " / /run/user/1000/mount" + std::to_string(i) + " rw - tmpfs tmpfs rw\n";
    }
    text += "9000 30 8:1 / /media/alex/USB rw - vfat /dev/sda1 rw\n";
    ASSERT_GT(text.size(), 100000u);
    root.writeTable(text);
    answerEveryMount(root.path());
    const auto volumes = table.mountedVolumes();
    ASSERT_TRUE(volumes);
    ASSERT_EQ(volumes->size(), 2002u);
    EXPECT_EQ(volumes->back().path, "/media/alex/USB");
    EXPECT_EQ(volumes->back().resources->isBrowsable, true);

    root.writeTable("");
    EXPECT_EQ(table.mountedVolumes(), std::vector<MountedVolume>{});
}

// A mount table of 10,000 entries with odd escapes (escaped blanks and backslashes, escapes
// that are not the kernel's, bytes that are not UTF-8, a mount that is its own parent, mounts
// stacked and bound): every line is read back, and the rules answer for every entry.
TEST(MountTableTests, ReadsATableOfTenThousandOddEntries) {
    std::string text = "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n";
    for (int i = 0; i < 10'000; ++i) {
        const std::string id = std::to_string(100 + i);
        const std::string parent = i % 7 == 0 ? id : "1";
        text += id + " " + parent + " 0:" + std::to_string(i % 300) + " / /mnt/\\040odd\\134" +
                std::to_string(i % 9000) + "\\9\xff" + " rw shared:" + id + " - " +
                (i % 3 == 0 ? "tmpfs" : "fuse.sshfs") + " src\\011" + id + " rw\n";
    }
    // A source of 4 KiB with control bytes, as a FUSE server may write it.
    const std::string longSource = "/dev/" + std::string(4096, 'x') + "\x01\x1b[2J";
    text += "20000 1 0:999 / /mnt/long rw - fuse.x " + longSource + " rw\n";
    const std::vector<MountInfoEntry> entries = parseMountInfo(text);
    ASSERT_EQ(entries.size(), 10'002u);
    EXPECT_EQ(entries[1].mountPoint, "/mnt/ odd\\0\\9\xff");
    EXPECT_EQ(entries[1].source, "src\t100");
    EXPECT_EQ(entries.back().source, longSource);
    const std::vector<bool> visible = visibleEntries(entries);
    const std::vector<bool> repeated = repeatedFileSystems(entries, visible);
    // 9,000 points under the root, each with one mount in view (the later of two), on 300
    // devices: the first mount in view of each shows it, the others repeat it; and the long one.
    EXPECT_EQ(std::ranges::count(visible, true), 9'002);
    EXPECT_EQ(std::ranges::count(repeated, true), 9'001 - 301);
}

// A statvfs whose file system's server has gone: it answers for every mount as fakeStatvfs does,
// except the dead share, where it waits until the test lets it go (as a fatal signal would).
// What it records of the dead share is guarded, since that call outlives the wait for it.
struct DeadShare {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int asked = 0;
    int answered = 0;
};
DeadShare gDeadShare;
const std::string kDeadShare = "/mnt/nas";

int deadShareStatvfs(const char* path, struct statvfs* status) {
    if (std::string_view(path).ends_with(kDeadShare)) {
        std::unique_lock lock(gDeadShare.mutex);
        ++gDeadShare.asked;
        gDeadShare.changed.wait(lock, [] { return gDeadShare.released; });
        ++gDeadShare.answered;
        gDeadShare.changed.notify_all();
        *status = filesystem(1000, 250, 4096);
        return 0;
    }
    return fakeStatvfs(path, status);
}

// A volume whose statvfs never returns costs one deadline, is left out of that listing and of
// every later one while its call is pending, without being asked again; the other volumes are
// listed with their capacities all along. Once the call returns, the volume is asked anew.
TEST(MountTableTests, AVolumeWhoseServerIsGoneIsLeftOutAndNotWaitedForAgain) {
    const fs::path root = kFixtures / "machine-laptop";
    answerEveryMount(root);
    gDeadShare.released = false;
    gDeadShare.asked = gDeadShare.answered = 0;
    constexpr auto deadline = std::chrono::milliseconds(100);
    LinuxMountedVolumes table(root, &deadShareStatvfs, deadline);
    const auto resourcesOf = [](const std::vector<MountedVolume>& volumes, std::string_view path) {
        const auto found = std::ranges::find(volumes, path, &MountedVolume::path);
        return found == volumes.end() ? std::optional<VolumeResourceValues>(values("?", false))
                                      : found->resources;
    };

    for (int listing = 0; listing < 3; ++listing) {
        SCOPED_TRACE(listing);
        const auto started = std::chrono::steady_clock::now();
        const std::optional<std::vector<MountedVolume>> volumes = table.mountedVolumes();
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(volumes);
        EXPECT_EQ(resourcesOf(*volumes, kDeadShare), std::nullopt);
        EXPECT_EQ(resourcesOf(*volumes, "/"), values(std::nullopt, true));
        EXPECT_EQ(resourcesOf(*volumes, "/home"), values("home", true));
        // The first listing waits out the deadline once; the later ones do not wait for the
        // dead share at all. (A deadline, not a speed: the margin is for a loaded machine.)
        EXPECT_GE(took, listing == 0 ? deadline : std::chrono::milliseconds(0));
        const std::lock_guard lock(gDeadShare.mutex);
        EXPECT_EQ(gDeadShare.asked, 1);
    }

    {
        std::unique_lock lock(gDeadShare.mutex);
        gDeadShare.released = true;
        gDeadShare.changed.notify_all();
        ASSERT_TRUE(gDeadShare.changed.wait_for(lock, std::chrono::seconds(30),
                                                [] { return gDeadShare.answered == 1; }));
    }
    // Answered since: asked anew, and answering now, the volume is back.
    std::optional<std::vector<MountedVolume>> volumes;
    ASSERT_TRUE(orrelin::testing::eventually(std::chrono::seconds(30), [&] {
        volumes = table.mountedVolumes();
        return volumes && resourcesOf(*volumes, kDeadShare).has_value();
    }));
    EXPECT_EQ(resourcesOf(*volumes, kDeadShare), values(std::nullopt, true));
    const std::lock_guard lock(gDeadShare.mutex);
    EXPECT_EQ(gDeadShare.asked, 2);
}

TEST(MountTableTests, GivesNoListWithoutAMountTable) {
    LinuxMountedVolumes missing(kFixtures / "no-such-root", &fakeStatvfs);
    EXPECT_EQ(missing.mountedVolumes(), std::nullopt);
    LinuxMountedVolumes hwmonOnly(kFixtures / "hwmon-laptop", &fakeStatvfs);
    EXPECT_EQ(hwmonOnly.mountedVolumes(), std::nullopt);
}

TEST(MountTableTests, ANamedPipeInPlaceOfTheTableHoldsNothingUp) {
    ScratchRoot root("mounts-fifo");
    const fs::path table = root.path() / "proc/self/mountinfo";
    ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0) << std::strerror(errno);
    LinuxMountedVolumes volumes(root.path(), &fakeStatvfs);
    std::optional<std::vector<MountedVolume>> listed{std::vector<MountedVolume>{}};
    EXPECT_TRUE(
        orrelin::testing::returnsWithoutAWriter(table, [&] { listed = volumes.mountedVolumes(); }));
    EXPECT_EQ(listed, std::nullopt);
}

// statvfs is asked without a deadline only where nothing on the way can wait for a server.
TEST(MountTableTests, OnlyMountsReachedThroughLocalFileSystemsAnswerAtOnce) {
    struct Row {
        const char* what;
        std::string table;
        std::vector<bool> atOnce;
    };
    const Row rows[] = {
        {"local disks and memory",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 0:25 / /tmp rw - tmpfs tmpfs rw\n"
         "3 1 8:1 / /media/old rw - ext2 /dev/sda1 rw\n"
         "4 1 0:5 / /dev rw - devtmpfs udev rw\n"
         "5 1 0:6 / /mnt/ram rw - ramfs ramfs rw\n",
         {true, true, true, true, true}},
        {"network, FUSE, automounts and file systems not known to answer from memory",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
         "3 1 0:51 / /home/alex/remote rw - fuse.sshfs alex@host: rw\n"
         "4 1 0:52 / /net rw - autofs systemd-1 rw\n"
         "5 1 0:53 / /mnt/share rw - cifs //nas/share rw\n"
         "6 1 8:1 / /media/stick rw - vfat /dev/sda1 rw\n"
         "7 1 0:54 / /mnt/pool rw - btrfs /dev/sdb rw\n",
         {true, false, false, false, false, false, false}},
        {"a local disk reached through a network share waits for the share's server",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
         "3 2 8:1 / /mnt/nas/usb rw - ext4 /dev/sda1 rw\n"
         "4 1 8:2 / /mnt/nasty rw - ext4 /dev/sda2 rw\n",
         {true, false, false, true}},
        {"under a container's overlay root nothing answers at once",
         "1 0 0:30 / / rw - overlay overlay rw\n"
         "2 1 0:31 / /tmp rw - tmpfs tmpfs rw\n",
         {false, false}},
        {"a mount point mounted over: only the mount in view counts, on its own path too",
         "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
         "2 1 0:50 / /mnt/a rw - nfs4 server:/export rw\n"
         "3 1 8:1 / /mnt/a rw - ext4 /dev/sda1 rw\n"
         "4 3 8:2 / /mnt/a/b rw - ext4 /dev/sda2 rw\n",
         {true, false, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<MountInfoEntry> entries = parseMountInfo(row.table);
        ASSERT_EQ(entries.size(), row.atOnce.size());
        EXPECT_EQ(capacitiesAnsweredAtOnce(entries, visibleEntries(entries)), row.atOnce);
    }
}

// Live: this machine's own table with the real statvfs. The root is always listed, browsable,
// with the capacities that std::filesystem::space reads for "/", counted as df counts them:
// the total is what is used (capacity − free) plus what is available.
TEST(MountTableTests, LiveTheRootHasTheCapacityThatSpaceReports) {
    if (const std::string reason = orrelin::testing::reasonNoRootMount(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    LinuxMountedVolumes table;
    const std::optional<std::vector<MountedVolume>> volumes = table.mountedVolumes();
    ASSERT_TRUE(volumes);
    const auto root = std::ranges::find(*volumes, std::string("/"), &MountedVolume::path);
    ASSERT_NE(root, volumes->end());
    ASSERT_TRUE(root->resources);
    EXPECT_EQ(root->resources->isBrowsable, true);
    const fs::space_info space = fs::space("/");
    // Other programs write meanwhile: the free space may move by a little between the reads.
    EXPECT_NEAR(static_cast<double>(root->resources->totalCapacity.value_or(-1)),
                static_cast<double>(space.capacity - space.free + space.available), 64e6);
    EXPECT_LE(root->resources->totalCapacity.value_or(-1),
              static_cast<std::int64_t>(space.capacity));
    const auto available = root->resources->availableCapacityForImportantUsage.value_or(-1);
    EXPECT_NEAR(static_cast<double>(available), static_cast<double>(space.available), 64e6);
    EXPECT_LE(available, *root->resources->totalCapacity);
}

// Which thread asked statvfs for each path, recorded by recordingStatvfs.
std::mutex gAskersMutex;
std::map<std::string, std::thread::id> gAskers;

int recordingStatvfs(const char* path, struct statvfs* status) {
    {
        const std::lock_guard lock(gAskersMutex);
        gAskers[path] = std::this_thread::get_id();
    }
    return ::statvfs(path, status);
}

// Live: on the machine's own root, the mounts whose capacities are answered at once are asked
// on the caller's thread and every other on the deadline worker; under a made-up root, every
// mount goes to the worker.
TEST(MountTableTests, LiveAsksOnTheCallersThreadOnlyWhatCannotWait) {
    if (const std::string reason = orrelin::testing::reasonNoRootMount(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::vector<MountInfoEntry> entries = tableEntries("/");
    const std::vector<bool> visible = visibleEntries(entries);
    const std::vector<bool> atOnce = capacitiesAnsweredAtOnce(entries, visible);
    // A worker whose statvfs missed an earlier deadline may still write, hence the lock.
    const auto forgetAskers = [] {
        const std::lock_guard lock(gAskersMutex);
        gAskers.clear();
    };

    forgetAskers();
    LinuxMountedVolumes table("/", &recordingStatvfs);
    ASSERT_TRUE(table.mountedVolumes());
    int asked = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!visible[i]) {
            continue;
        }
        SCOPED_TRACE(entries[i].type + " at " + entries[i].mountPoint);
        const std::lock_guard lock(gAskersMutex);
        const auto asker = gAskers.find(entries[i].mountPoint);
        if (asker == gAskers.end()) {
            continue;  // its statvfs missed the deadline
        }
        ++asked;
        EXPECT_EQ(asker->second == std::this_thread::get_id(), atOnce[i]);
    }
    EXPECT_GT(asked, 0);

    forgetAskers();
    LinuxMountedVolumes madeUp("/proc/..", &recordingStatvfs);
    ASSERT_TRUE(madeUp.mountedVolumes());
    const std::lock_guard lock(gAskersMutex);
    EXPECT_FALSE(gAskers.empty());
    for (const auto& [path, asker] : gAskers) {
        SCOPED_TRACE(path);
        EXPECT_NE(asker, std::this_thread::get_id());
    }
}

// The paths of the volumes the disk sampler shows for this machine, one a line.
std::string shownVolumes() {
    DiskSampler sampler(std::make_shared<LinuxMountedVolumes>());
    std::string paths;
    for (const VolumeUsage& volume : sampler.sample()) {
        paths += volume.path + "\n";
    }
    return paths;
}

// Enters a mount namespace of its own (with a user namespace where the process is not root);
// empty on success, else why not.
std::string enterPrivateMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0 || ::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return std::string("no mount namespace may be made here: ") + std::strerror(errno);
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Nothing done here may reach the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("the new namespace's mounts cannot be made private: ") +
               std::strerror(errno);
    }
    return {};
}

// Live, in a mount namespace of its own: "mount --bind / <directory>" adds no volume, since it
// mounts the root's filesystem again. Where a locked mount tree refuses a plain bind (inside a
// user namespace), the bind is recursive, which brings every mount under "/" along as well: none
// of those may add a volume either.
TEST(MountTableTests, LiveABindMountOfTheRootAddsNoVolume) {
    if (const std::string reason = orrelin::testing::reasonNoRootMount(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string directory =
        (fs::path(::testing::TempDir()) / ("orrelin-bind-" + std::to_string(::getpid()))).string();
    fs::create_directories(directory);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string message;
        const std::string refused = enterPrivateMountNamespace();
        if (!refused.empty()) {
            message = "SKIP " + refused;
        } else {
            const std::string before = shownVolumes();
            if (::mount("/", directory.c_str(), nullptr, MS_BIND, nullptr) != 0 &&
                ::mount("/", directory.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
                message = std::string("SKIP / cannot be bound here: ") + std::strerror(errno);
            } else {
                LinuxMountedVolumes table;
                const auto listed = table.mountedVolumes(volumeIsBrowsableKey);
                const bool bound =
                    listed &&
                    std::ranges::find(*listed, directory, &MountedVolume::path) != listed->end();
                message = std::string(bound ? "BOUND\n" : "NOT BOUND\n") + before + "--\n" +
                          shownVolumes();
            }
        }
        const auto written = ::write(report[1], message.data(), message.size());
        ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(report[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::remove(directory);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << message;
    if (message.starts_with("SKIP ")) {
        GTEST_SKIP() << message.substr(5);
    }
    ASSERT_TRUE(message.starts_with("BOUND\n")) << message;
    const std::string lists = message.substr(6);
    const std::size_t separator = lists.find("--\n");
    ASSERT_NE(separator, std::string::npos) << message;
    const std::string before = lists.substr(0, separator);
    const std::string after = lists.substr(separator + 3);
    EXPECT_TRUE(before.starts_with("/\n")) << before;
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace orrelin::platform::mounts
