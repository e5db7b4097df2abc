// The readings of one temperature sample, ordered by sensor group and then by key, with the
// per-group summaries a display asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/Samplers/SensorGroup.hpp"

namespace orrelin {

// The temperatures a sensor can plausibly report, in degrees Celsius, both ends excluded: at or
// below 1 a sensor reads nothing (a missing one reads 0), at or above 125 no part of a running
// machine is. The samplers drop a reading outside the window and the monitor takes no limit
// beyond it, so a limit could never be missed for want of a reading.
inline constexpr double lowestPlausibleCelsius = 1.0;
inline constexpr double highestPlausibleCelsius = 125.0;

// True exactly when lowestPlausibleCelsius < celsius < highestPlausibleCelsius; false for
// not-a-number.
[[nodiscard]] constexpr bool isPlausibleTemperature(double celsius) {
    return celsius > lowestPlausibleCelsius && celsius < highestPlausibleCelsius;
}

struct TemperatureReading {
    std::string key;  // the SMC key the value came from; names the sensor within a sample
    SensorGroup group = SensorGroup::cpu;
    double celsius = 0;
    // What the driver calls the sensor, where one does (Linux's hwmon; never the SMC of macOS):
    // its chip ("coretemp", or the device path of a chip without a name) and its label
    // ("Package id 0"). Empty when not known; the key stays the sensor's identity.
    std::string chip{};
    std::string label{};

    [[nodiscard]] const std::string& id() const { return key; }
    bool operator==(const TemperatureReading&) const = default;
};

struct Temperatures {
    // In group order, then byte-wise key order, when built by the constructor; assigning the
    // field (or reading a feed file) keeps the order given.
    std::vector<TemperatureReading> readings;

    Temperatures() = default;
    // Stores the readings sorted stably by group, then by key compared byte by byte.
    explicit Temperatures(std::vector<TemperatureReading> readings);

    // The highest value in a group, or absent when the group has no reading.
    [[nodiscard]] std::optional<double> maximum(SensorGroup group) const;
    [[nodiscard]] int count(SensorGroup group) const;
    // The groups with at least one reading, in group order.
    [[nodiscard]] std::vector<SensorGroup> groups() const;
    [[nodiscard]] std::optional<double> cpu() const { return maximum(SensorGroup::cpu); }
    [[nodiscard]] std::optional<double> gpu() const { return maximum(SensorGroup::gpu); }

    bool operator==(const Temperatures&) const = default;
};

}  // namespace orrelin
