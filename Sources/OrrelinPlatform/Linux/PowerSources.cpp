// Power sources on Linux: the supplies of /sys/class/power_supply as the platform's
// descriptions, their directory and attribute files kept open between reads.
#include "OrrelinPlatform/Linux/PowerSources.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {
namespace {

// The value of an integer attribute, absent when it is missing, unreadable or garbled. The
// kernel keeps every power-supply property in an int, so platform::parseSysfsInteger's 32-bit range
// is exactly right.
std::optional<std::int64_t> readInteger(const std::optional<platform::KernelFile>& file) {
    return file ? file->readInteger() : std::nullopt;
}

// The text of a text attribute read into `buffer`; empty when missing or unreadable, or when it
// fills the buffer, since no state the kernel writes is that long.
std::string_view readText(const std::optional<platform::KernelFile>& file, std::span<char> buffer) {
    if (!file) {
        return {};
    }
    const std::optional<std::size_t> count = file->readInto(buffer);
    if (!count || *count == buffer.size()) {
        return {};
    }
    return attributeText(std::string_view(buffer.data(), *count));
}

// The integer attributes of a battery or UPS: the file under the supply's directory and the
// reading it fills, in one place for opening the files and reading them.
struct IntegerReading {
    const char* file;
    std::optional<std::int64_t> SupplyReadings::*reading;
};
constexpr std::array integerReadings{
    IntegerReading{"capacity", &SupplyReadings::capacity},
    IntegerReading{"energy_now", &SupplyReadings::energyNow},
    IntegerReading{"energy_full", &SupplyReadings::energyFull},
    IntegerReading{"charge_now", &SupplyReadings::chargeNow},
    IntegerReading{"charge_full", &SupplyReadings::chargeFull},
    IntegerReading{"power_now", &SupplyReadings::powerNow},
    IntegerReading{"current_now", &SupplyReadings::currentNow},
    IntegerReading{"time_to_empty_now", &SupplyReadings::timeToEmptyNow},
    IntegerReading{"time_to_full_now", &SupplyReadings::timeToFullNow},
};

// Calls visit(name) for each entry of the open directory, from the start; false when it cannot
// be read. The directory is listed with getdents64 into a buffer on the stack, so a listing
// allocates nothing.
template <class Visit>
bool forEachEntry(int directory, Visit&& visit) {
    if (::lseek(directory, 0, SEEK_SET) != 0) {
        return false;
    }
    alignas(dirent64) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t count = ::getdents64(directory, buffer.data(), buffer.size());
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        for (ssize_t offset = 0; offset < count;) {
            dirent64 entry;
            // Copy the fixed part out: records are packed, not aligned for the structure.
            std::memcpy(&entry, buffer.data() + offset, offsetof(dirent64, d_name));
            const char* name = buffer.data() + offset + offsetof(dirent64, d_name);
            offset += entry.d_reclen;
            if (entry.d_reclen == 0) {
                return false;
            }
            const std::string_view text(name);
            // "." and "..", and anything hidden, are no supplies. The class directory holds
            // symbolic links to the devices; a fixture tree may hold plain directories.
            const bool candidate =
                entry.d_type == DT_LNK || entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN;
            if (!text.empty() && text.front() != '.' && candidate) {
                visit(text);
            }
        }
    }
}

bool nameLess(const auto& supply, std::string_view name) {
    return supply.name < name;
}

}  // namespace

LinuxPowerSources::LinuxPowerSources(std::filesystem::path root)
    : directoryPath_(std::move(root) / "sys/class/power_supply") {}

LinuxPowerSources::~LinuxPowerSources() {
    if (directory_ >= 0) {
        ::close(directory_);
    }
}

// Listed on every call (an lseek and two getdents64, about a microsecond), since nothing cheaper
// tells that a battery was plugged in: sysfs keeps no times for its class directories, so the
// folder's modification time stays that of its first look when a supply is added or removed, and
// inotify sees only changes made through the file system, never the entries the kernel adds.
bool LinuxPowerSources::listingUnchanged(bool& readable) {
    std::size_t count = 0;
    bool allKnown = true;
    readable = forEachEntry(directory_, [&](std::string_view name) {
        ++count;
        const auto known =
            std::lower_bound(supplies_.begin(), supplies_.end(), name,
                             [](const Supply& s, std::string_view n) { return nameLess(s, n); });
        if (known == supplies_.end() || known->name != name) {
            allKnown = false;
        }
    });
    // Names in a directory are unique, so as many names, all known, is the same set.
    return readable && allKnown && count == supplies_.size();
}

bool LinuxPowerSources::discover() {
    static_assert(integerReadings.size() == integerReadingCount);
    std::vector<std::string> names;
    if (!forEachEntry(directory_, [&](std::string_view name) { names.emplace_back(name); })) {
        return false;
    }
    std::sort(names.begin(), names.end());
    std::vector<Supply> supplies;
    supplies.reserve(names.size());
    std::size_t described = 0;
    for (std::string& name : names) {
        const std::filesystem::path directory = directoryPath_ / name;
        const auto open = [&](const char* attribute) {
            return platform::KernelFile::open(directory / attribute);
        };
        // Type and scope never change while the supply exists, so they are read once here.
        const std::optional<std::string> type = platform::readAttribute(directory / "type");
        const std::optional<std::string> scope = platform::readAttribute(directory / "scope");
        Supply supply;
        supply.kind = supplyKind(type ? std::string_view(*type) : std::string_view(),
                                 scope ? std::optional<std::string_view>(*scope) : std::nullopt);
        supply.name = std::move(name);
        if (supply.kind == SupplyKind::adapter) {
            supply.online = open("online");
        } else if (supply.kind != SupplyKind::other) {
            supply.present = open("present");
            supply.status = open("status");
            supply.health = open("health");
            for (std::size_t i = 0; i < integerReadings.size(); ++i) {
                supply.integers[i] = open(integerReadings[i].file);
            }
            ++described;
        }
        supplies.push_back(std::move(supply));
    }
    supplies_ = std::move(supplies);
    descriptions_.assign(described, PowerSourceDescription());
    return true;
}

std::optional<std::span<const std::optional<PowerSourceDescription>>>
LinuxPowerSources::copyPowerSources() {
    if (directory_ < 0) {
        directory_ = ::open(directoryPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory_ < 0) {
            return std::nullopt;
        }
    }
    bool readable = true;
    if (!listingUnchanged(readable) && (!readable || !discover())) {
        return std::nullopt;
    }

    bool onMains = false;
    for (const Supply& supply : supplies_) {
        if (supply.kind == SupplyKind::adapter && readInteger(supply.online) == 1) {
            onMains = true;
        }
    }
    std::size_t count = 0;
    for (const Supply& supply : supplies_) {
        if (supply.kind == SupplyKind::adapter || supply.kind == SupplyKind::other) {
            continue;
        }
        // An empty battery bay: the platform lists no source for a battery that is not there.
        if (readInteger(supply.present) == 0) {
            continue;
        }
        std::array<char, 64> status;
        std::array<char, 64> health;
        SupplyReadings readings;
        readings.status = readText(supply.status, status);
        readings.health = readText(supply.health, health);
        for (std::size_t i = 0; i < integerReadings.size(); ++i) {
            readings.*integerReadings[i].reading = readInteger(supply.integers[i]);
        }
        describeSupply(supply.name, supply.kind, readings, onMains, *descriptions_[count]);
        ++count;
    }
    return std::span<const std::optional<PowerSourceDescription>>(descriptions_.data(), count);
}

std::shared_ptr<PowerSources> machinePowerSources() {
    return std::make_shared<LinuxPowerSources>(systemRoot());
}

}  // namespace orrelin::platform
