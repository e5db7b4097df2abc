// Reads the SMC's temperature sensors as a Temperatures sample. The sampler opens its own SMC
// connection on first use, finds once which "T" keys it can decode and classify, and from then
// on reads only those. A machine without a usable SMC, or without any such key, makes it give up
// for good, so that a caller polling it every few seconds pays nothing after the first failure.
#pragma once

#include <optional>
#include <vector>

#include "OrrelinCore/SMC/SMCClient.hpp"
#include "OrrelinCore/SMC/SMCKeyDescriptor.hpp"
#include "OrrelinCore/Samplers/SensorGroup.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"

namespace orrelin {

class TemperatureSampler {
public:
    // A sampler that has not touched the SMC yet.
    TemperatureSampler() = default;

    TemperatureSampler(const TemperatureSampler&) = delete;
    TemperatureSampler& operator=(const TemperatureSampler&) = delete;

    // One reading per discovered key that reads, decodes and is plausible
    // (isPlausibleTemperature: strictly between 1.0 and 125.0 degrees Celsius), ordered by group
    // and key. Absent when no key gave a reading this
    // time, and from then on for good when the SMC cannot be opened or offers no usable
    // temperature key. The first call lists the SMC's keys (one round trip per key); later
    // calls cost one round trip per discovered key. Never throws; call from one thread at a
    // time.
    [[nodiscard]] std::optional<Temperatures> sample() noexcept;

private:
    struct Key {
        SMCKeyDescriptor descriptor;
        SensorGroup group;
        SMCSensorName name;  // the driver's, asked once at discovery
    };

    // The "T" keys of type "flt " or "sp78" that the current classification table places in a
    // group; empty when the listing fails.
    [[nodiscard]] static std::vector<Key> discover(SMCClient& client);

    std::optional<SMCClient> client_;
    std::optional<std::vector<Key>> keys_;
    bool unavailable_ = false;
};

}  // namespace orrelin
