// What the attributes of one supply under /sys/class/power_supply mean, as the platform's
// power-source description. See PowerSupply.hpp for how the kernel's attributes map onto the keys.
#include "OrrelinPlatform/Linux/PowerSupply.hpp"

#include <cstdlib>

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

}  // namespace orrelin::platform
