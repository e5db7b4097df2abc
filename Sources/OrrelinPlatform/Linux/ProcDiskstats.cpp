// /proc/diskstats's device lines, and which of them are disks.
// Facts: docs/platform/linux.md#diskstats.
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>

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

bool isPrintableName(std::string_view name) {
    return !name.empty() && name.size() <= kNameLimit &&
           std::ranges::all_of(name, [](char c) { return c > ' ' && c < 0x7f; });
}

// One line into `parsed`; false when it is not a device line this reader can trust. One pass
// over the columns up to io_ticks: the numbers are read where they stand, the columns between
// them only skipped, since a thousand-disk file is two thousand such lines per sample.
bool parseLine(std::string_view line, DiskstatsLine& parsed) {
    // Columns: major, minor, name, reads, reads merged, sectors read, ms reading, writes,
    // writes merged, sectors written, ms writing, I/Os in flight, ms busy (io_ticks), and more
    // that are not read. The first ten make a line; the operation counts need all thirteen.
    enum Kind : std::uint8_t { skipped, required, operation };
    constexpr std::size_t kLineColumns = 10;
    constexpr std::size_t kNameColumn = 2;
    constexpr std::array<Kind, 13> kKinds{required,  required, skipped,   operation, skipped,
                                          required,  operation, operation, skipped,  required,
                                          operation, skipped,   operation};
    std::array<std::uint64_t, 4> numbers{};  // major, minor, sectors read, sectors written
    std::size_t numbered = 0;
    // reads, ms reading, writes, ms writing, ms busy: absent together when one is not a number
    std::array<std::uint64_t, 5> counts{};
    std::size_t counted = 0;
    bool countsRead = true;
    std::string_view name;
    const char* at = line.data();
    const char* const end = at + line.size();
    const auto skipToken = [&] {
        while (at != end && !isSpace(*at)) {
            ++at;
        }
    };
    std::size_t column = 0;
    for (; column < kKinds.size(); ++column) {
        while (at != end && isSpace(*at)) {
            ++at;
        }
        if (at == end) {
            break;
        }
        const char* const start = at;
        if (kKinds[column] == skipped) {
            skipToken();
            if (column == kNameColumn) {
                name = std::string_view(start, static_cast<std::size_t>(at - start));
            }
            continue;
        }
        // Plain decimal digits that fit 64 bits, and the whole column: from_chars takes no
        // sign, space or prefix for an unsigned type, and says when the value does not fit.
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(at, end, value);
        const bool whole = error == std::errc() && (stop == end || isSpace(*stop));
        if (kKinds[column] == required) {
            if (!whole) {
                return false;
            }
            numbers[numbered++] = value;
            at = stop;
        } else {
            countsRead = countsRead && whole;
            counts[counted++] = whole ? value : 0;
            skipToken();
        }
    }
    if (column < kLineColumns) {
        return false;
    }
    const auto [major, minor, sectorsRead, sectorsWritten] = numbers;
    constexpr std::uint64_t kNumberLimit = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint64_t kSectorLimit = std::numeric_limits<std::uint64_t>::max() / kSectorBytes;
    if (major > kNumberLimit || minor > kNumberLimit || sectorsRead > kSectorLimit ||
        sectorsWritten > kSectorLimit || !isPrintableName(name)) {
        return false;
    }
    parsed = DiskstatsLine{static_cast<std::uint32_t>(major), static_cast<std::uint32_t>(minor),
                           name, sectorsRead * kSectorBytes, sectorsWritten * kSectorBytes};
    if (column == kKinds.size() && countsRead) {
        const auto [reads, readTime, writes, writeTime, busyTime] = counts;
        parsed.operations = DiskOperations{reads, writes, readTime, writeTime, busyTime};
    }
    return true;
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
        // Parsed in place: a thousand-disk file is two thousand lines on every sample.
        if (!parseLine(line, lines.emplace_back())) {
            lines.pop_back();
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
