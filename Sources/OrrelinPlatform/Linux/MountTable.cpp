// The pure parsers of the mount table and of udev's label links, and the rules that decide
// which mounts a user browses.
#include "OrrelinPlatform/Linux/MountTable.hpp"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <numeric>
#include <string_view>
#include <tuple>
#include <utility>

namespace orrelin::platform::mounts {
namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

std::optional<unsigned> hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

template <class Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The text up to the next space, and the rest after it; the kernel separates fields by exactly
// one space and escapes the spaces inside them.
std::string_view nextField(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

bool atOrUnder(std::string_view path, std::string_view directory) {
    return path.starts_with(directory) &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

}  // namespace

std::string unescapeMountField(std::string_view field) {
    std::string result;
    result.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits of at most 0377 make one byte.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            result += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                        (field[i + 3] - '0'));
            i += 3;
        } else {
            result += field[i];
        }
    }
    return result;
}

std::string unescapeUdevName(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            auto high = hexValue(name[i + 2]);
            auto low = hexValue(name[i + 3]);
            if (high && low) {
                result += static_cast<char>(*high * 16 + *low);
                i += 3;
                continue;
            }
        }
        result += name[i];
    }
    return result;
}

std::optional<MountInfoEntry> parseMountInfoLine(std::string_view line) {
    std::string_view rest = line;
    const std::string_view mountIdText = nextField(rest);
    const std::string_view parentIdText = nextField(rest);
    const std::string_view device = nextField(rest);
    const std::string_view root = nextField(rest);
    const std::string_view mountPoint = nextField(rest);
    const std::string_view options = nextField(rest);
    const auto mountId = decimal<unsigned long>(mountIdText);
    const auto parentId = decimal<unsigned long>(parentIdText);
    if (!mountId || !parentId || root.empty() ||
        !mountPoint.starts_with('/') || options.empty()) {
        return std::nullopt;
    }
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = decimal<unsigned>(device.substr(0, colon));
    const auto minor = decimal<unsigned>(device.substr(colon + 1));
    if (!major || !minor) {
        return std::nullopt;
    }
    // Optional fields ("shared:1", "master:3") until the lone "-".
    while (!rest.empty()) {
        if (nextField(rest) == "-") {
            break;
        }
        if (rest.empty()) {
            return std::nullopt;  // no separator
        }
    }
    // Type, source and the superblock's options; a line cut before its last field is
    // truncated, and what it says about the source cannot be trusted.
    const std::string_view type = nextField(rest);
    if (rest.empty()) {
        return std::nullopt;
    }
    const std::string_view source = nextField(rest);
    if (type.empty() || rest.empty()) {
        return std::nullopt;
    }
    return MountInfoEntry{*major,
                          *minor,
                          unescapeMountField(root),
                          unescapeMountField(mountPoint),
                          unescapeMountField(type),
                          unescapeMountField(source),
                          *mountId,
                          *parentId};
}

std::vector<MountInfoEntry> parseMountInfo(std::string_view text) {
    std::vector<MountInfoEntry> entries;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (auto entry = parseMountInfoLine(line)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

bool holdsNoData(std::string_view type) {
    // clang-format off
    static constexpr std::array<std::string_view, 35> kNoData{
        // node_exporter's default --collector.filesystem.fs-types-exclude
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts",
        "devtmpfs", "fusectl", "hugetlbfs", "iso9660", "mqueue", "nsfs", "overlay", "proc",
        "procfs", "pstore", "rpc_pipefs", "securityfs", "selinuxfs", "squashfs", "erofs", "sysfs",
        "tracefs",
        // kernel interfaces and memory without a size of its own
        "efivarfs", "ramfs", "nfsd",
        // FUSE views of other file systems, and read-only images served by FUSE
        "fuse.portal", "fuse.xdg-document-portal", "fuse.gvfsd-fuse", "fuse.kio-fuse",
        "fuse.lxcfs", "fuse.snapfuse", "fuse.squashfuse",
    };
    // clang-format on
    return std::ranges::find(kNoData, type) != kNoData.end();
}

bool isVirtualFileSystem(std::string_view type) {
    // Memory-backed file systems hold data, but none that a person opens in a file manager.
    return holdsNoData(type) || type == "tmpfs";
}

bool isKernelMountPoint(std::string_view path) {
    // node_exporter's default --collector.filesystem.mount-points-exclude.
    for (std::string_view directory : {"/dev", "/proc", "/sys"}) {
        if (atOrUnder(path, directory)) {
            return true;
        }
    }
    for (std::string_view directory :
         {"/run/credentials/", "/var/lib/docker/", "/var/lib/containers/storage/"}) {
        if (path.starts_with(directory) && path.size() > directory.size()) {
            return true;
        }
    }
    return false;
}

bool holdsData(const MountInfoEntry& entry) {
    if (entry.mountPoint == "/") {
        return true;
    }
    return entry.root == "/" && !holdsNoData(entry.type) && !isKernelMountPoint(entry.mountPoint);
}

bool answersCapacityFromMemory(std::string_view type) {
    return type == "ext2" || type == "ext3" || type == "ext4" || type == "tmpfs" ||
           type == "ramfs" || type == "devtmpfs";
}

std::vector<bool> capacitiesAnsweredAtOnce(const std::vector<MountInfoEntry>& entries,
                                           const std::vector<bool>& visible) {
    // Whether each mount point in view answers from memory, sorted by mount point, so that every
    // folder on the way to a mount is looked up once (a container host may have thousands of
    // mounts) in one list rather than a node per mount.
    std::vector<std::pair<std::string_view, bool>> fromMemory;
    fromMemory.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (visible[i]) {
            fromMemory.emplace_back(entries[i].mountPoint,
                                    answersCapacityFromMemory(entries[i].type));
        }
    }
    std::ranges::sort(fromMemory);
    const auto answersAtOnce = [&](std::string_view way) {
        const auto found = std::ranges::lower_bound(fromMemory, way, {},
                                                    &std::pair<std::string_view, bool>::first);
        return found == fromMemory.end() || found->first != way || found->second;
    };
    std::vector<bool> atOnce(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view path = entries[i].mountPoint;
        if (!visible[i] || !answersCapacityFromMemory(entries[i].type)) {
            continue;
        }
        // The folders the path passes through: "/", "/mnt", "/mnt/nas" for "/mnt/nas/usb".
        bool wayAnswersAtOnce = path == "/" || answersAtOnce("/");
        for (std::size_t slash = path.find('/', 1);
             wayAnswersAtOnce && slash != std::string_view::npos;
             slash = path.find('/', slash + 1)) {
            wayAnswersAtOnce = answersAtOnce(path.substr(0, slash));
        }
        atOnce[i] = wayAnswersAtOnce;
    }
    return atOnce;
}

bool isSystemMountPoint(std::string_view path) {
    if (path == "/boot" || path == "/boot/efi" || path == "/efi") {
        return true;
    }
    if (atOrUnder(path, "/run")) {
        // Removable media that udisks mounts for a user: /run/media/<user>/<label>.
        return !(path.starts_with("/run/media/") &&
                 path.size() > std::string_view("/run/media/").size());
    }
    for (std::string_view directory : {"/proc", "/sys", "/dev", "/snap", "/var/lib"}) {
        if (atOrUnder(path, directory)) {
            return true;
        }
    }
    return false;
}

bool isBrowsable(const MountInfoEntry& entry) {
    if (entry.mountPoint == "/") {
        return true;
    }
    return holdsData(entry) && !isVirtualFileSystem(entry.type) &&
           !isSystemMountPoint(entry.mountPoint);
}

namespace {

// The ancestors of a mount point, deepest first: "/mnt/a", "/mnt", "/" for "/mnt/a/b".
template <class Visit>
void forEachFolderAbove(std::string_view path, Visit visit) {
    if (path == "/") {
        return;
    }
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (visit(path.substr(0, slash))) {
            return;
        }
    }
    visit(std::string_view("/"));
}

}  // namespace

std::vector<bool> visibleEntries(const std::vector<MountInfoEntry>& entries) {
    const std::size_t count = entries.size();
    // The table by mount point (table order within a point), and by mount id for the parents.
    std::vector<std::size_t> byPoint(count);
    std::iota(byPoint.begin(), byPoint.end(), std::size_t{0});
    std::ranges::stable_sort(byPoint, [&](std::size_t a, std::size_t b) {
        return entries[a].mountPoint < entries[b].mountPoint;
    });
    std::vector<std::pair<unsigned long, std::size_t>> byId;
    byId.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        byId.emplace_back(entries[i].mountId, i);
    }
    std::ranges::sort(byId);
    const auto entryWithId = [&](unsigned long id) -> std::optional<std::size_t> {
        const auto found = std::ranges::lower_bound(byId, std::pair(id, std::size_t{0}));
        if (found == byId.end() || found->first != id) {
            return std::nullopt;
        }
        return found->second;
    };
    // The mount a mount sits on, when that is another mount of the table.
    const auto parentOf = [&](std::size_t i) -> std::optional<std::size_t> {
        if (entries[i].parentId == entries[i].mountId) {
            return std::nullopt;
        }
        return entryWithId(entries[i].parentId);
    };

    // One stack of mounts per point: the one on top, and the one at the bottom, which sits on
    // a mount above the point.
    struct Stack {
        std::string_view point;
        std::size_t top;
        std::size_t bottom;
        bool visible = false;
    };
    std::vector<Stack> stacks;
    std::vector<bool> covered(count, false);
    for (std::size_t begin = 0; begin < count;) {
        const std::string_view point = entries[byPoint[begin]].mountPoint;
        std::size_t end = begin + 1;
        while (end < count && entries[byPoint[end]].mountPoint == point) {
            ++end;
        }
        for (std::size_t k = begin; k < end; ++k) {
            const auto parent = parentOf(byPoint[k]);
            if (parent && entries[*parent].mountPoint == point) {
                covered[*parent] = true;
            }
        }
        std::size_t top = byPoint[end - 1];
        for (std::size_t k = end; k-- > begin;) {
            if (!covered[byPoint[k]]) {
                top = byPoint[k];
                break;
            }
        }
        std::size_t bottom = top;
        for (std::size_t steps = begin; steps < end; ++steps) {  // a cycle ends too
            const auto parent = parentOf(bottom);
            if (!parent || entries[*parent].mountPoint != point) {
                break;
            }
            bottom = *parent;
        }
        stacks.push_back({point, top, bottom});
        begin = end;
    }

    // Points sort before the points under them, so the stacks above a point are judged first.
    std::vector<bool> visible(count, false);
    for (Stack& stack : stacks) {
        auto sitsOn = parentOf(stack.bottom);
        if (sitsOn && entries[*sitsOn].mountPoint == stack.point) {
            sitsOn.reset();  // mounts at one point that sit on each other sit on nothing
        }
        bool inView = true;
        forEachFolderAbove(stack.point, [&](std::string_view folder) {
            const auto found = std::ranges::lower_bound(stacks, folder, {}, &Stack::point);
            if (found == stacks.end() || found->point != folder || !found->visible) {
                return false;  // nothing in view is mounted here: look further up
            }
            inView = !sitsOn || *sitsOn == found->top;
            return true;
        });
        stack.visible = inView;
        visible[stack.top] = inView;
    }
    return visible;
}

std::vector<bool> repeatedFileSystems(const std::vector<MountInfoEntry>& entries,
                                      const std::vector<bool>& visible) {
    // The mounts in view by device, in table order within a device: each device's first mount
    // shows it, unless the root has that device.
    std::vector<std::size_t> byDevice;
    byDevice.reserve(entries.size());
    std::optional<std::size_t> root;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!visible[i]) {
            continue;
        }
        byDevice.push_back(i);
        if (entries[i].mountPoint == "/") {
            root = i;
        }
    }
    std::ranges::sort(byDevice, [&](std::size_t a, std::size_t b) {
        return std::tie(entries[a].major, entries[a].minor, a) <
               std::tie(entries[b].major, entries[b].minor, b);
    });
    std::vector<bool> repeated(entries.size(), false);
    for (std::size_t begin = 0; begin < byDevice.size();) {
        const MountInfoEntry& first = entries[byDevice[begin]];
        std::size_t end = begin + 1;
        while (end < byDevice.size() && entries[byDevice[end]].major == first.major &&
               entries[byDevice[end]].minor == first.minor) {
            ++end;
        }
        const bool rootHere = root && entries[*root].major == first.major &&
                              entries[*root].minor == first.minor;
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = byDevice[k];
            repeated[i] = rootHere ? i != *root : k != begin;
        }
        begin = end;
    }
    return repeated;
}

const Label* labelFor(const std::vector<Label>& labels, unsigned major, unsigned minor,
                      std::string_view deviceName) {
    if (major != 0) {
        for (const Label& label : labels) {
            if (label.device && ::major(*label.device) == major &&
                ::minor(*label.device) == minor) {
                return &label;
            }
        }
    }
    if (deviceName.empty()) {
        return nullptr;
    }
    for (const Label& label : labels) {
        if (label.targetName == deviceName) {
            return &label;
        }
    }
    return nullptr;
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    if (path == "/" || path.empty()) {
        return std::string(path.empty() ? "" : "/");
    }
    return std::string(path.substr(path.rfind('/') + 1));
}

std::optional<std::int64_t> byteCount(std::uint64_t blocks, std::uint64_t blockSize) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (blockSize != 0 && blocks > largest / blockSize) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(blocks * blockSize);
}

std::optional<Capacities> capacities(const struct statvfs& status) {
    // f_frsize is the unit of the block counts; the oldest kernels left it 0 and meant f_bsize.
    const std::uint64_t unit = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    // As df shows it: total = f_blocks − f_bfree + f_bavail (used plus what the user may still
    // write), available = f_bavail, both in fragment units; the superuser's reserve is in
    // neither. A filesystem that claims more free than it has blocks is not to be believed.
    if (status.f_bfree > status.f_blocks) {
        return std::nullopt;
    }
    const std::uint64_t used = status.f_blocks - status.f_bfree;
    if (status.f_bavail > std::numeric_limits<std::uint64_t>::max() - used) {
        return std::nullopt;
    }
    const auto total = byteCount(used + status.f_bavail, unit);
    const auto available = byteCount(status.f_bavail, unit);
    if (!total || !available) {
        return std::nullopt;
    }
    return Capacities{*total, *available};
}

}  // namespace orrelin::platform::mounts
