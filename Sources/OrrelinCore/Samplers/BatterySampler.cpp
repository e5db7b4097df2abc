#include "OrrelinCore/Samplers/BatterySampler.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "OrrelinPlatform/PowerSources.hpp"

namespace orrelin {
namespace {

using platform::PowerSourceDescription;

// The value under `key` when it holds an alternative of type T; null when the key is missing or
// holds a value of another kind, which every key treats like a missing one.
template <class T>
const T* valueOf(const PowerSourceDescription& description, std::string_view key) {
    const platform::PowerSourceValue* value = description.find(key);
    return value == nullptr ? nullptr : std::get_if<T>(value);
}

bool flag(const PowerSourceDescription& description, std::string_view key) {
    const bool* value = valueOf<bool>(description, key);
    return value != nullptr && *value;
}

// "Time to Empty" and "Time to Full Charge": the platform says -1 while it is still estimating,
// and so does a missing key.
std::int64_t minutes(const PowerSourceDescription& description, std::string_view key) {
    const std::int64_t* value = valueOf<std::int64_t>(description, key);
    return value == nullptr ? -1 : *value;
}

// current / maximum as a percentage, halves rounded away from zero (std::round), then held to
// 0...100. Clamped while still a double: a capacity far beyond its maximum must not be converted
// to an integer out of range.
std::int64_t percentage(std::int64_t current, std::int64_t maximum) {
    const double percent =
        std::round(static_cast<double>(current) / static_cast<double>(maximum) * 100.0);
    return static_cast<std::int64_t>(std::clamp(percent, 0.0, 100.0));
}

// The record of a source that is an internal battery with usable capacities; absent for any
// other source, which the caller then passes over.
std::optional<BatteryStatus> internalBattery(const PowerSourceDescription& description) {
    const std::string* type = valueOf<std::string>(description, "Type");
    if (type == nullptr || *type != "InternalBattery") {
        return std::nullopt;
    }
    const std::int64_t* current = valueOf<std::int64_t>(description, "Current Capacity");
    const std::int64_t* maximum = valueOf<std::int64_t>(description, "Max Capacity");
    if (current == nullptr || maximum == nullptr || *maximum <= 0) {
        return std::nullopt;
    }
    const bool isCharging = flag(description, "Is Charging");
    const bool isCharged = flag(description, "Is Charged");
    const std::string* state = valueOf<std::string>(description, "Power Source State");
    const bool isPluggedIn = state != nullptr && *state == "AC Power";
    const std::int64_t toEmpty = minutes(description, "Time to Empty");
    const std::int64_t toFull = minutes(description, "Time to Full Charge");

    // A full battery has nothing left to count down; otherwise the figure that matches where
    // the power comes from, whether or not the battery is taking charge at the moment. The
    // platform's -1 (still estimating) and 0 are no figure at all, and neither is one beyond a
    // week (see longestBatteryEstimateMinutes).
    std::optional<std::int64_t> remaining;
    if (!isCharged) {
        const std::int64_t candidate = isPluggedIn ? toFull : toEmpty;
        if (candidate > 0 && candidate <= longestBatteryEstimateMinutes) {
            remaining = candidate;
        }
    }
    std::optional<std::string> health;
    if (const std::string* text = valueOf<std::string>(description, "BatteryHealth")) {
        health = *text;
    }
    return BatteryStatus(percentage(*current, *maximum), isCharging, isPluggedIn, isCharged,
                         remaining, std::move(health));
}

}  // namespace

BatterySampler::BatterySampler() : sources_(platform::machinePowerSources()) {}

BatterySampler::BatterySampler(std::shared_ptr<platform::PowerSources> sources)
    : sources_(std::move(sources)) {}

BatterySampler::~BatterySampler() = default;

std::optional<BatteryStatus> BatterySampler::sample() noexcept {
    try {
        if (!sources_) {
            return std::nullopt;
        }
        const auto sources = sources_->copyPowerSources();
        if (!sources) {
            return std::nullopt;
        }
        // The first internal battery decides; later sources are not looked at.
        for (const std::optional<PowerSourceDescription>& description : *sources) {
            if (!description) {
                continue;
            }
            if (std::optional<BatteryStatus> status = internalBattery(*description)) {
                return status;
            }
        }
        return std::nullopt;
    } catch (...) {
        // Only allocations can throw (a source's first listing, the health text); without
        // memory there is no record.
        return std::nullopt;
    }
}

}  // namespace orrelin
