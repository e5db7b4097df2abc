// Battery: the sampler that reads the power sources and reports the machine's internal battery
// as a BatteryStatus (its record, in a header of its own). A machine without an internal battery
// has no record at all.
#pragma once

#include <memory>
#include <optional>

#include "OrrelinCore/Samplers/BatteryStatus.hpp"

namespace orrelin {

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
