// Power sources on Linux: the supplies of /sys/class/power_supply as the platform's
// descriptions. See PowerSupply.hpp for how the kernel's attributes map onto the keys.
#include "OrrelinPlatform/Linux/PowerSupply.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {
namespace {

// Whole minutes from the kernel's seconds, to the nearest minute; absent for a negative or
// missing figure.
std::optional<std::int64_t> minutesFromSeconds(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds < 0) {
        return std::nullopt;
    }
    return (*seconds + 30) / 60;
}

// Minutes to move `amount` (energy or charge) at `rate` (power or current), to the nearest
// minute. Some drivers sign the rate by direction, so only its size counts; no rate, a zero
// rate or a negative amount gives no figure. The kernel's values are 32-bit, so the products
// stay far inside 64 bits.
std::optional<std::int64_t> minutesAt(std::int64_t amount, std::optional<std::int64_t> rate) {
    if (!rate || *rate == 0 || amount < 0) {
        return std::nullopt;
    }
    const std::int64_t size = std::llabs(*rate);
    return (amount * 60 + size / 2) / size;
}

bool isAdapterType(std::string_view type) {
    // USB supplies come as "USB" and, from older drivers, as "USB_DCP", "USB_C", "USB_PD", ...
    return type == "Mains" || type.starts_with("USB") || type == "Wireless";
}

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

SupplyKind supplyKind(std::string_view type, std::optional<std::string_view> scope) {
    const bool device = scope && *scope == "Device";
    if (type == "Battery") {
        return device ? SupplyKind::accessory : SupplyKind::internalBattery;
    }
    if (type == "UPS") {
        return SupplyKind::ups;
    }
    // An adapter that belongs to a peripheral says nothing about the machine's power.
    if (isAdapterType(type) && !device) {
        return SupplyKind::adapter;
    }
    return SupplyKind::other;
}

std::string_view attributeText(std::string_view contents) {
    if (!contents.empty() && contents.back() == '\n') {
        contents.remove_suffix(1);
    }
    return contents;
}

void describeSupply(std::string_view name, SupplyKind kind, const SupplyReadings& readings,
                    bool onMains, PowerSourceDescription& out) {
    out.clear();
    const bool charging = readings.status == "Charging";
    const bool full = readings.status == "Full";
    // A battery that is full or held at a charge limit ("Not charging") is on mains even when
    // no adapter says so (many laptops have no Mains supply in sysfs). Adapters only speak for
    // the machine's own batteries: a UPS and a mouse are judged by their own state.
    const bool external = charging || full || readings.status == "Not charging" ||
                          (kind == SupplyKind::internalBattery && onMains);
    std::string_view type = "Accessory";
    if (kind == SupplyKind::internalBattery) {
        type = "InternalBattery";
    } else if (kind == SupplyKind::ups) {
        type = "UPS";
    }
    out.setText("Name", name);
    out.setText("Type", type);
    out.setText("Power Source State", external ? "AC Power" : "Battery Power");
    // "Unknown" is the kernel's way of saying nothing, which the platform does by leaving the
    // key out.
    if (!readings.health.empty() && readings.health != "Unknown") {
        out.setText("BatteryHealth", readings.health);
    }
    out.set("Is Charging", charging);
    out.set("Is Charged", full);

    // The capacity in percent when the driver gives it; else the pair of energy or of charge
    // figures, never one of each, since microwatt-hours and microampere-hours do not divide.
    if (readings.capacity) {
        out.set("Current Capacity", *readings.capacity);
        out.set("Max Capacity", std::int64_t{100});
    } else if (readings.energyNow && readings.energyFull) {
        out.set("Current Capacity", *readings.energyNow);
        out.set("Max Capacity", *readings.energyFull);
    } else if (readings.chargeNow && readings.chargeFull) {
        out.set("Current Capacity", *readings.chargeNow);
        out.set("Max Capacity", *readings.chargeFull);
    }

    // The driver's own estimates when it has them; else energy over power (or charge over
    // current), but only in the direction the battery is going and while something flows.
    std::optional<std::int64_t> toEmpty = minutesFromSeconds(readings.timeToEmptyNow);
    if (!toEmpty && readings.status == "Discharging") {
        if (readings.energyNow) {
            toEmpty = minutesAt(*readings.energyNow, readings.powerNow);
        }
        if (!toEmpty && readings.chargeNow) {
            toEmpty = minutesAt(*readings.chargeNow, readings.currentNow);
        }
    }
    std::optional<std::int64_t> toFull = minutesFromSeconds(readings.timeToFullNow);
    if (!toFull && charging) {
        if (readings.energyNow && readings.energyFull) {
            toFull = minutesAt(*readings.energyFull - *readings.energyNow, readings.powerNow);
        }
        if (!toFull && readings.chargeNow && readings.chargeFull) {
            toFull = minutesAt(*readings.chargeFull - *readings.chargeNow, readings.currentNow);
        }
    }
    if (toEmpty) {
        out.set("Time to Empty", *toEmpty);
    }
    if (toFull) {
        out.set("Time to Full Charge", *toFull);
    }
}

LinuxPowerSources::LinuxPowerSources(std::filesystem::path root)
    : directoryPath_(std::move(root) / "sys/class/power_supply") {}

LinuxPowerSources::~LinuxPowerSources() {
    if (directory_ >= 0) {
        ::close(directory_);
    }
}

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
