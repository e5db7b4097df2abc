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
    const std::string_view mountId = nextField(rest);
    const std::string_view parentId = nextField(rest);
    const std::string_view device = nextField(rest);
    const std::string_view root = nextField(rest);
    const std::string_view mountPoint = nextField(rest);
    const std::string_view options = nextField(rest);
    if (!decimal<unsigned long>(mountId) || !decimal<unsigned long>(parentId) || root.empty() ||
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
                          unescapeMountField(source)};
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

bool isVirtualFileSystem(std::string_view type) {
    // clang-format off
    static constexpr std::array<std::string_view, 36> kVirtual{
        "proc", "sysfs", "cgroup", "cgroup2", "tmpfs", "devtmpfs", "devpts", "overlay",
        "squashfs", "securityfs", "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl",
        "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "nsfs", "ramfs",
        "rpc_pipefs", "selinuxfs", "nfsd", "ipathfs", "sockfs", "pipefs", "anon_inodefs",
        // desktop and container plumbing served by FUSE daemons
        "fuse.portal", "fuse.gvfsd-fuse", "fuse.lxcfs", "fuse.snapfuse",
        "fuse.xdg-document-portal", "fuse.kio-fuse",
    };
    // clang-format on
    for (std::string_view known : kVirtual) {
        if (type == known) {
            return true;
        }
    }
    return false;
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
    // A mount root other than "/" is a bind mount of a directory or a subvolume. Its figures
    // are those of a filesystem the list shows already, where it is mounted whole or as the
    // root (Fedora's /home is a subvolume of the root's btrfs), and a second row with the same
    // capacity would only count it twice.
    return entry.root == "/" && !isVirtualFileSystem(entry.type) &&
           !isSystemMountPoint(entry.mountPoint);
}

std::vector<bool> visibleEntries(const std::vector<MountInfoEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        return entries[a].mountPoint < entries[b].mountPoint;
    });
    std::vector<bool> visible(entries.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool lastOfItsPoint = i + 1 == order.size() || entries[order[i + 1]].mountPoint !=
                                                                 entries[order[i]].mountPoint;
        visible[order[i]] = lastOfItsPoint;
    }
    return visible;
}

std::vector<bool> repeatedFileSystems(const std::vector<MountInfoEntry>& entries,
                                      const std::vector<bool>& visible) {
    const auto sameDevice = [](const MountInfoEntry& a, const MountInfoEntry& b) {
        return a.major == b.major && a.minor == b.minor;
    };
    const MountInfoEntry* root = nullptr;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (visible[i] && entries[i].mountPoint == "/") {
            root = &entries[i];
        }
    }
    std::vector<bool> repeated(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!visible[i] || &entries[i] == root) {
            continue;
        }
        bool seen = root != nullptr && sameDevice(*root, entries[i]);
        for (std::size_t j = 0; j < i && !seen; ++j) {
            seen = visible[j] && sameDevice(entries[j], entries[i]);
        }
        repeated[i] = seen;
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
