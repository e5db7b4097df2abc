// /proc/diskstats and /proc/loadavg as the platform's disk counters and load averages.
// Facts: docs/platform/linux.md#diskstats and #loadavg.
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <limits>
#include <memory>
#include <optional>

#include "OrrelinPlatform/Linux/SystemRoot.hpp"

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

// Plain decimal digits that fit 64 bits. from_chars takes nothing but digits for an unsigned
// type (no sign, no space, no base prefix) and says when the value does not fit; a thousand-disk
// file has forty thousand numbers, so this is the parser's inner loop.
std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool isPrintableName(std::string_view name) {
    return !name.empty() && name.size() <= kNameLimit &&
           std::ranges::all_of(name, [](char c) { return c > ' ' && c < 0x7f; });
}

// One line into `parsed`; false when it is not a device line this reader can trust. One pass over the
// columns up to sectors written: the numbers are read where they stand, the columns between them
// only skipped, since a thousand-disk file is two thousand such lines on every sample.
bool parseLine(std::string_view line, DiskstatsLine& parsed) {
    // Columns: major, minor, name, reads, reads merged, sectors read, ms reading, writes,
    // writes merged, sectors written, and more that are not read.
    constexpr std::size_t kColumns = 10;
    constexpr std::size_t kNameColumn = 2;
    constexpr std::array<bool, kColumns> kNumber{true,  true,  false, false, false,
                                                 true,  false, false, false, true};
    std::array<std::uint64_t, 4> numbers{};  // major, minor, sectors read, sectors written
    std::size_t numbered = 0;
    std::string_view name;
    const char* at = line.data();
    const char* const end = at + line.size();
    for (std::size_t column = 0; column < kColumns; ++column) {
        while (at != end && isSpace(*at)) {
            ++at;
        }
        if (at == end) {
            return false;
        }
        const char* const start = at;
        if (kNumber[column]) {
            // Plain decimal digits that fit 64 bits, and the whole column: from_chars takes no
            // sign, space or prefix for an unsigned type, and says when the value does not fit.
            const auto [stop, error] = std::from_chars(at, end, numbers[numbered++]);
            if (error != std::errc() || (stop != end && !isSpace(*stop))) {
                return false;
            }
            at = stop;
        } else {
            while (at != end && !isSpace(*at)) {
                ++at;
            }
            if (column == kNameColumn) {
                name = std::string_view(start, static_cast<std::size_t>(at - start));
            }
        }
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

// A fixed-point number: digits, optionally a point and more digits. Up to 15 digits in all, so
// the value is exact in a double's 53 bits before the fraction is applied.
std::optional<double> loadNumber(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || whole.size() + fraction.size() > 15 ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> wholeValue = decimal(whole);
    const std::optional<std::uint64_t> fractionValue =
        fraction.empty() ? std::optional<std::uint64_t>(0) : decimal(fraction);
    if (!wholeValue || !fractionValue) {
        return std::nullopt;
    }
    double scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        scale *= 10;
    }
    return static_cast<double>(*wholeValue) + static_cast<double>(*fractionValue) / scale;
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

int parseLoadavg(std::string_view text, std::span<double, 3> averages) {
    std::size_t at = 0;
    for (double& average : averages) {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at]) && text[at] != '\n') {
            ++at;
        }
        const std::optional<double> value = loadNumber(text.substr(start, at - start));
        if (!value) {
            return -1;
        }
        average = *value;
    }
    return 3;
}

}  // namespace detail

LinuxBlockStorage::LinuxBlockStorage(const std::filesystem::path& root)
    // About 100 to 150 bytes per device line; the buffer grows on the first read of a larger
    // file and then stays.
    : diskstats_(root / "proc/diskstats", 8192) {}

// Whether line `place` of this read is the device that line `place` of the classified file was.
bool LinuxBlockStorage::known(std::size_t place, const detail::DiskstatsLine& line) const {
    return place < known_.size() && known_[place].major == line.major &&
           known_[place].minor == line.minor && known_[place].name == line.name;
}

// Decides for every line of this read which are disks, from the names of this moment, and keeps
// the answers in the file's order.
void LinuxBlockStorage::classify() {
    names_.clear();
    for (const detail::DiskstatsLine& each : lines_) {
        names_.push_back(each.name);
    }
    std::sort(names_.begin(), names_.end());
    known_.resize(lines_.size());
    for (std::size_t place = 0; place < lines_.size(); ++place) {
        const detail::DiskstatsLine& each = lines_[place];
        known_[place].major = each.major;
        known_[place].minor = each.minor;
        known_[place].name.assign(each.name);
        known_[place].counted = detail::isCountedDisk(each.name, names_);
    }
}

bool LinuxBlockStorage::read(std::vector<DiskCounters>& disks) {
    disks.clear();
    const std::optional<std::string_view> text = diskstats_.readWhole();
    if (!text) {
        return false;
    }
    detail::parseDiskstats(*text, lines_);
    // The kernel lists its devices in a steady order, so a steady file is its last reading
    // line by line: one comparison per line. A device that came, went or moved (a number now
    // under another name) makes the whole file classified again.
    bool steady = known_.size() == lines_.size();
    for (std::size_t place = 0; place < lines_.size() && steady; ++place) {
        steady = known(place, lines_[place]);
    }
    if (!steady) {
        classify();
    }
    for (std::size_t place = 0; place < lines_.size(); ++place) {
        if (known_[place].counted) {
            const detail::DiskstatsLine& line = lines_[place];
            disks.push_back({line.name, line.bytesRead, line.bytesWritten});
        }
    }
    return true;
}

LinuxLoadAverages::LinuxLoadAverages(const std::filesystem::path& root)
    : loadavg_(root / "proc/loadavg", 256) {}

int LinuxLoadAverages::read(std::span<double, 3> averages) {
    const std::optional<std::string_view> text = loadavg_.readWhole();
    return text ? detail::parseLoadavg(*text, averages) : -1;
}

std::shared_ptr<BlockStorage> machineBlockStorage() {
    return std::make_shared<LinuxBlockStorage>(systemRoot());
}

std::shared_ptr<LoadAverages> machineLoadAverages() {
    return std::make_shared<LinuxLoadAverages>(systemRoot());
}

}  // namespace orrelin::platform
