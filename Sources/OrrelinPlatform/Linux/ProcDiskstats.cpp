// /proc/diskstats's device lines, and which of them are disks.
// Facts: docs/platform/linux.md#diskstats.
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace orrelin::platform {
namespace detail {
namespace {

// The kernel counts in 512-byte sectors, whatever the device's own sector size.
constexpr std::uint64_t kSectorBytes = 512;
// DISK_NAME_LEN, with its terminating zero.
constexpr std::size_t kNameLimit = 31;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Plain decimal digits that fit 64 bits.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint64_t> sectorBytes(std::string_view text) {
    const std::optional<std::uint64_t> sectors = decimal(text);
    if (!sectors || *sectors > std::numeric_limits<std::uint64_t>::max() / kSectorBytes) {
        return std::nullopt;
    }
    return *sectors * kSectorBytes;
}

bool isPrintableName(std::string_view name) {
    return !name.empty() && name.size() <= kNameLimit &&
           std::ranges::all_of(name, [](char c) { return c > ' ' && c < 0x7f; });
}

// One line, or absent when it is not a device line this reader can trust.
std::optional<DiskstatsLine> parseLine(std::string_view line) {
    // Columns: major, minor, name, reads, reads merged, sectors read, ms reading, writes,
    // writes merged, sectors written, and more that are not read.
    std::array<std::string_view, 10> columns;
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < columns.size()) {
        while (at < line.size() && isSpace(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            return std::nullopt;
        }
        const std::size_t start = at;
        while (at < line.size() && !isSpace(line[at])) {
            ++at;
        }
        columns[count++] = line.substr(start, at - start);
    }
    const std::optional<std::uint64_t> major = decimal(columns[0]);
    const std::optional<std::uint64_t> minor = decimal(columns[1]);
    const std::optional<std::uint64_t> read = sectorBytes(columns[5]);
    const std::optional<std::uint64_t> written = sectorBytes(columns[9]);
    constexpr std::uint64_t kNumberLimit = std::numeric_limits<std::uint32_t>::max();
    if (!major || !minor || *major > kNumberLimit || *minor > kNumberLimit || !read || !written ||
        !isPrintableName(columns[2])) {
        return std::nullopt;
    }
    return DiskstatsLine{static_cast<std::uint32_t>(*major), static_cast<std::uint32_t>(*minor),
                         columns[2], *read, *written};
}

bool listed(std::string_view name, std::span<const std::string_view> sortedNames) {
    return std::binary_search(sortedNames.begin(), sortedNames.end(), name);
}

// A prefix followed by one or more digits and nothing else.
bool isNumbered(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::ranges::all_of(name.substr(prefix.size()), isDigit);
}

}  // namespace

void parseDiskstats(std::string_view text, std::vector<DiskstatsLine>& lines) {
    lines.clear();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::optional<DiskstatsLine> parsed = parseLine(line)) {
            lines.push_back(*parsed);
        }
    }
}

bool isCountedDisk(std::string_view name, std::span<const std::string_view> sortedNames) {
    for (const std::string_view prefix : {"loop", "ram", "zram", "fd", "dm-", "md"}) {
        if (isNumbered(name, prefix)) {
            return false;
        }
    }
    // A partition: the disk's name, a "p" when that name ends in a digit, and a number.
    std::size_t digits = 0;
    while (digits < name.size() && isDigit(name[name.size() - 1 - digits])) {
        ++digits;
    }
    if (digits == 0 || digits == name.size()) {
        return true;
    }
    const std::string_view base = name.substr(0, name.size() - digits);
    if (listed(base, sortedNames)) {
        return false;
    }
    if (base.size() >= 2 && base.back() == 'p' && isDigit(base[base.size() - 2]) &&
        listed(base.substr(0, base.size() - 1), sortedNames)) {
        return false;
    }
    return true;
}

}  // namespace detail

}  // namespace orrelin::platform
