// Battery: the state of the machine's internal battery as one record. A machine without an
// internal battery has no record at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace orrelin {

struct BatteryStatus {
    std::int64_t percentage = 0;  // charge, 0...100
    bool isCharging = false;      // the battery is being charged
    bool isPluggedIn = false;     // the machine runs on mains power
    bool isCharged = false;       // the battery reports itself fully charged
    // Minutes until empty (on battery) or until full (on mains); absent when the system gives
    // no usable figure or the battery is full.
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

namespace platform {
class PowerSources;
}

// Reads the power-source descriptions on every call and reports the first internal battery.
class BatterySampler {
public:
    // Reads this machine; touches nothing until the first sample().
    BatterySampler();
    explicit BatterySampler(std::shared_ptr<platform::PowerSources> sources);
    ~BatterySampler();
    BatterySampler(const BatterySampler&) = delete;
    BatterySampler& operator=(const BatterySampler&) = delete;

    // The first power source of type "InternalBattery" with an integer current capacity and an
    // integer maximum capacity above 0; absent when there is none (every desktop machine).
    // Never throws; one caller at a time.
    [[nodiscard]] std::optional<BatteryStatus> sample() noexcept;

private:
    std::shared_ptr<platform::PowerSources> sources_;
};

}  // namespace orrelin
