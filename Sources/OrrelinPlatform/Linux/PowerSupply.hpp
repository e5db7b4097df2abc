// The power supplies the kernel lists under /sys/class/power_supply, translated into the
// platform's power-source descriptions. A system battery becomes an "InternalBattery", a UPS a
// "UPS", the battery of a peripheral (a wireless mouse, a headset) an "Accessory"; mains and USB
// adapters are no power source of their own but tell whether the machine runs on mains power.
// This is the pure part (what a supply's attribute values mean), apart from the reading so that
// tests give it any values; the translator in PowerSources.hpp keeps the directory and the
// attribute files open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinPlatform/PowerSources.hpp"

namespace orrelin::platform {

// What a supply directory stands for, from its "type" and "scope" attributes.
enum class SupplyKind {
    internalBattery,  // a battery that powers the machine
    accessory,        // a battery inside a peripheral
    ups,              // an uninterruptible power supply
    adapter,          // mains, USB or wireless charging: tells whether mains power is there
    other,            // nothing the power sources report
};

// The kind of a supply from its type text and its scope text (absent when the file is
// missing). Only a battery or adapter whose scope is "Device" belongs to a peripheral; "System",
// "Unknown" and a missing scope mean the machine itself, since most drivers never say.
[[nodiscard]] SupplyKind supplyKind(std::string_view type, std::optional<std::string_view> scope);

// The text of an attribute file with its one trailing newline removed.
[[nodiscard]] std::string_view attributeText(std::string_view contents);

// The attribute values of one battery or UPS, as read this time. A missing, unreadable or
// garbled file leaves its value absent (texts empty). Units as the kernel gives them:
// microwatt-hours, microampere-hours, microwatts, microamperes, seconds and percent.
struct SupplyReadings {
    std::string_view status;  // "Charging", "Discharging", "Not charging", "Full", "Unknown"
    std::string_view health;  // "Good", "Overheat", ..., "Unknown"
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> energyNow;
    std::optional<std::int64_t> energyFull;
    std::optional<std::int64_t> chargeNow;
    std::optional<std::int64_t> chargeFull;
    std::optional<std::int64_t> powerNow;
    std::optional<std::int64_t> currentNow;
    std::optional<std::int64_t> timeToEmptyNow;
    std::optional<std::int64_t> timeToFullNow;
};

// Fills `out` (cleared first) with the description of a battery or UPS named `name`:
// "Name", "Type", "Power Source State", "BatteryHealth", "Is Charging", "Is Charged",
// "Current Capacity", "Max Capacity", "Time to Empty", "Time to Full Charge". Keys whose value
// is unknown are left out so that the battery sampler applies its own defaults. `onMains`
// says whether an adapter of the machine reports itself online; it only speaks for the
// machine's own batteries. Texts first and in a fixed order, so that a description refilled
// every few seconds keeps its slots and does not allocate.
void describeSupply(std::string_view name, SupplyKind kind, const SupplyReadings& readings,
                    bool onMains, PowerSourceDescription& out);

}  // namespace orrelin::platform
