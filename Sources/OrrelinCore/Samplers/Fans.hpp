// The fan readings of one sample, ordered by fan index, with display name, position between
// the rated limits and the fastest fan.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orrelin {

// A speed a fan can turn at, in revolutions per minute: not below zero (a stopped fan's 0 is a
// reading) and finite. The fan sampler drops a reading whose speed is not, the snapshot drops it
// from a helper's feed, and every output leaves it out; a rated limit that is not is absent.
[[nodiscard]] inline bool isPlausibleSpeed(double rpm) {
    return rpm >= 0 && std::isfinite(rpm);
}

// `rpm` when it is present and plausible (isPlausibleSpeed); absent otherwise.
[[nodiscard]] inline std::optional<double> plausibleSpeed(const std::optional<double>& rpm) {
    return rpm && isPlausibleSpeed(*rpm) ? rpm : std::nullopt;
}

struct FanReading {
    std::int64_t index = 0;            // the fan's number as the SMC counts fans, from 0
    double rpm = 0;                    // current speed, revolutions per minute
    std::optional<double> minimumRPM;  // rated minimum; absent when the SMC does not report it
    std::optional<double> maximumRPM;  // rated maximum; absent when the SMC does not report it
    // What the driver calls the fan, where one does (Linux's applesmc and hwmon): its chip and
    // its label ("Left side", "CPU_FAN"). Empty when not known; the index stays its identity.
    std::string chip{};
    std::string label{};

    [[nodiscard]] std::int64_t id() const { return index; }
    // The driver's label where it gives one, else "Fan " and index + 1: index 0 is "Fan 1".
    [[nodiscard]] std::string name() const;
    // Where rpm lies between the rated minimum and maximum, clamped to 0...1; absent when a
    // limit is missing or the maximum is not above the minimum.
    [[nodiscard]] std::optional<double> fraction() const;

    bool operator==(const FanReading&) const = default;
};

struct Fans {
    // In ascending index order when built by the constructor; assigning the field (or reading
    // a feed file) keeps the order given.
    std::vector<FanReading> readings;

    Fans() = default;
    // Stores the readings sorted stably by index; none is dropped or merged.
    explicit Fans(std::vector<FanReading> readings);

    // The reading with the highest rpm; the earlier one in the list wins a tie. Absent when
    // there are no readings.
    [[nodiscard]] std::optional<FanReading> fastest() const;

    bool operator==(const Fans&) const = default;
};

}  // namespace orrelin
