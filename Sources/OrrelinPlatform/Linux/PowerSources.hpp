// The power sources of Linux: the supplies under /sys/class/power_supply, read through the
// translation of PowerSupply.hpp, as the platform's power-source descriptions.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OrrelinPlatform/Linux/PowerSupply.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "OrrelinPlatform/PowerSources.hpp"

namespace orrelin::platform {

// The power sources of the machine whose files are under `root`. Lists
// <root>/sys/class/power_supply on each call through a directory descriptor kept open, and
// opens a supply's attribute files only when the set of supplies changes; once it has seen the
// machine's supplies a call allocates nothing. Descriptions are in the order of the supplies'
// directory names. One caller at a time.
class LinuxPowerSources : public PowerSources {
public:
    explicit LinuxPowerSources(std::filesystem::path root = "/");
    ~LinuxPowerSources() override;
    LinuxPowerSources(const LinuxPowerSources&) = delete;
    LinuxPowerSources& operator=(const LinuxPowerSources&) = delete;

    // Absent when the power-supply directory cannot be opened or listed (no power-source
    // information); an empty list when it holds no battery or UPS.
    [[nodiscard]] std::optional<std::span<const std::optional<PowerSourceDescription>>>
    copyPowerSources() override;

private:
    // How many of SupplyReadings' members are integers read from a file of their own.
    static constexpr std::size_t integerReadingCount = 9;

    struct Supply {
        std::string name;
        SupplyKind kind = SupplyKind::other;
        std::optional<platform::KernelFile> present;
        std::optional<platform::KernelFile> online;
        std::optional<platform::KernelFile> status;
        std::optional<platform::KernelFile> health;
        // The files of the integer readings, in the order of the table in PowerSources.cpp.
        std::array<std::optional<platform::KernelFile>, integerReadingCount> integers;
    };

    // True when the directory lists exactly the supplies already known; false when it changed
    // or cannot be read (`readable` then false).
    bool listingUnchanged(bool& readable);
    // Lists the directory again and opens the files of every supply; false when it cannot be
    // read.
    bool discover();

    std::filesystem::path directoryPath_;
    int directory_ = -1;
    std::vector<Supply> supplies_;  // sorted by name
    std::vector<std::optional<PowerSourceDescription>> descriptions_;
};

}  // namespace orrelin::platform
