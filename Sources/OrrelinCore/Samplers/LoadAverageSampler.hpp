// Load averages: the sampler that reads the system's 1-, 5- and 15-minute load averages
// (LoadAverage, in a header of its own).
#pragma once

#include <memory>
#include <optional>

#include "OrrelinCore/Samplers/LoadAverage.hpp"
#include "OrrelinPlatform/LoadAverages.hpp"

namespace orrelin {

// Not copyable; one caller at a time.
class LoadAverageSampler {
public:
    // Reads this machine's averages; touches nothing until the first sample().
    LoadAverageSampler();
    explicit LoadAverageSampler(std::shared_ptr<platform::LoadAverages> source);
    ~LoadAverageSampler();
    LoadAverageSampler(const LoadAverageSampler&) = delete;
    LoadAverageSampler& operator=(const LoadAverageSampler&) = delete;

    // The three averages; absent unless all three can be read and each is a finite number of 0
    // or more. Needs no earlier call. Never throws; allocates nothing.
    [[nodiscard]] std::optional<LoadAverage> sample() noexcept;

private:
    std::shared_ptr<platform::LoadAverages> source_;
};

}  // namespace orrelin
