// The mount table's parsers on any bytes. The input as a mountinfo text: every entry read has
// an absolute mount point and a type, and unescaping never makes a field longer than it was.
// The input as one path: escaped the way the kernel escapes mountinfo fields and put into a
// well-formed line, it reads back as exactly that path, whatever bytes it holds. The input as a
// udev link name: unescaping never makes it longer. The browsing rules answer for any entry, one
// mount at most is in view at a point whatever the ids say, and no mount whose way passes a
// network file system is asked without a deadline.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/MountTable.hpp"

namespace {

namespace mounts = orrelin::platform::mounts;

// The kernel's escaping of a mountinfo path field: space, tab, newline and backslash as a
// backslash and three octal digits (seq_path with the set " \t\n\\").
std::string escapeLikeTheKernel(std::string_view field) {
    std::string escaped;
    for (char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            const auto byte = static_cast<unsigned char>(c);
            escaped += '\\';
            escaped += static_cast<char>('0' + ((byte >> 6) & 7));
            escaped += static_cast<char>('0' + ((byte >> 3) & 7));
            escaped += static_cast<char>('0' + (byte & 7));
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string unescaped = mounts::unescapeMountField(text);
    ORRELIN_FUZZ_CHECK(unescaped.size() <= text.size());
    ORRELIN_FUZZ_CHECK(mounts::unescapeUdevName(text).size() <= text.size());
    ORRELIN_FUZZ_CHECK(mounts::lastPathComponent(text).size() <= text.size());

    std::size_t lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    const auto entries = mounts::parseMountInfo(text);
    ORRELIN_FUZZ_CHECK(entries.size() <= lines + 1);
    for (const mounts::MountInfoEntry& entry : entries) {
        ORRELIN_FUZZ_CHECK(entry.mountPoint.starts_with('/'));
        ORRELIN_FUZZ_CHECK(!entry.root.empty() && !entry.type.empty());
        ORRELIN_FUZZ_CHECK(entry.root.size() + entry.mountPoint.size() + entry.type.size() +
                               entry.source.size() <=
                           text.size());
        (void)mounts::isBrowsable(entry);
    }
    // A mount is asked at once only when it is in view and neither it nor any mount in view on
    // its way can wait for a server.
    const std::vector<bool> visible = mounts::visibleEntries(entries);
    // Whatever the ids say (a mount its own parent, parents in a ring), at most one mount is in
    // view at a point, and only mounts in view repeat a file system.
    const std::vector<bool> repeated = mounts::repeatedFileSystems(entries, visible);
    ORRELIN_FUZZ_CHECK(visible.size() == entries.size() && repeated.size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ORRELIN_FUZZ_CHECK(!repeated[i] || visible[i]);
        ORRELIN_FUZZ_CHECK(!repeated[i] || entries[i].mountPoint != "/");
        ORRELIN_FUZZ_CHECK(!mounts::isBrowsable(entries[i]) || mounts::holdsData(entries[i]));
        for (std::size_t j = i + 1; j < entries.size() && visible[i]; ++j) {
            ORRELIN_FUZZ_CHECK(!visible[j] || entries[j].mountPoint != entries[i].mountPoint);
        }
    }
    const std::vector<bool> atOnce = mounts::capacitiesAnsweredAtOnce(entries, visible);
    ORRELIN_FUZZ_CHECK(atOnce.size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!atOnce[i]) {
            continue;
        }
        ORRELIN_FUZZ_CHECK(visible[i] && mounts::answersCapacityFromMemory(entries[i].type));
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const std::string& way = entries[j].mountPoint;
            const std::string& to = entries[i].mountPoint;
            const bool onTheWay = way.size() < to.size() && to.starts_with(way) &&
                                  (way == "/" || to[way.size()] == '/');
            ORRELIN_FUZZ_CHECK(!visible[j] || !onTheWay ||
                               mounts::answersCapacityFromMemory(entries[j].type));
        }
    }

    // Any bytes as the name of a directory under /media: escaped, they survive the round trip
    // through a line.
    const std::string path = "/media/" + std::string(text);
    const std::string line = "36 25 8:17 / " + escapeLikeTheKernel(path) +
                             " rw,relatime shared:1 - ext4 /dev/sdb1 rw,errors=remount-ro";
    const auto entry = mounts::parseMountInfoLine(line);
    ORRELIN_FUZZ_CHECK(entry.has_value());
    ORRELIN_FUZZ_CHECK(entry->mountPoint == path);
    ORRELIN_FUZZ_CHECK(entry->major == 8 && entry->minor == 17 && entry->root == "/" &&
                       entry->type == "ext4" && entry->source == "/dev/sdb1");
    const auto table = mounts::parseMountInfo(line + "\n" + line + "\n");
    ORRELIN_FUZZ_CHECK(table.size() == 2 && table[0] == *entry && table[1] == *entry);
    return 0;
}
