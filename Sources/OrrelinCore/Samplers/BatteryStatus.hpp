// The state of the machine's internal battery as one record. A machine without an internal
// battery has no record at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace orrelin {

// The longest time to empty or to full that is believed: a week. No battery of a laptop or a UPS
// lasts that long or takes that long to charge; a longer estimate comes from a draw that is next
// to nothing (1 µW gives millions of hours) or a charge figure above the full one, and means
// "no estimate" rather than a time to show.
inline constexpr std::int64_t longestBatteryEstimateMinutes = 7 * 24 * 60;

struct BatteryStatus {
    std::int64_t percentage = 0;  // charge, 0...100
    bool isCharging = false;      // the battery is being charged
    bool isPluggedIn = false;     // the machine runs on mains power
    bool isCharged = false;       // the battery reports itself fully charged
    // Minutes until empty (on battery) or until full (on mains); absent when the system gives
    // no usable figure, one beyond longestBatteryEstimateMinutes, or the battery is full.
    std::optional<std::int64_t> minutesRemaining;
    // The system's battery health text, passed through unchanged; absent when not reported.
    std::optional<std::string> health;

    // Stores the six values unchanged; the last two may be left out and are then absent.
    BatteryStatus(std::int64_t percentage, bool isCharging, bool isPluggedIn, bool isCharged,
                  std::optional<std::int64_t> minutesRemaining = std::nullopt,
                  std::optional<std::string> health = std::nullopt)
        : percentage(percentage),
          isCharging(isCharging),
          isPluggedIn(isPluggedIn),
          isCharged(isCharged),
          minutesRemaining(minutesRemaining),
          health(std::move(health)) {}

    bool operator==(const BatteryStatus&) const = default;
};

}  // namespace orrelin
