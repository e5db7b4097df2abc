/*
 * Fetches the three load averages in one read and passes them on only as a complete set.
 */
#include "OrrelinCore/Samplers/LoadAverageSampler.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace orrelin {

LoadAverageSampler::LoadAverageSampler() : LoadAverageSampler(platform::machineLoadAverages()) {}

LoadAverageSampler::LoadAverageSampler(std::shared_ptr<platform::LoadAverages> source)
    : source_(std::move(source)) {}

LoadAverageSampler::~LoadAverageSampler() = default;

std::optional<LoadAverage> LoadAverageSampler::sample() noexcept {
    try {
        if (!source_) {
            return std::nullopt;
        }
        std::array<double, 3> averages{};
        // Any count other than 3 rejects the reading, so a slot left at its initial 0 never passes
        // for an idle system.
        if (source_->read(averages) != 3) {
            return std::nullopt;
        }
        for (const double average : averages) {
            // NaN < 0 is false, so the sign test alone would let NaN through.
            if (!std::isfinite(average) || average < 0) {
                return std::nullopt;
            }
        }
        return LoadAverage{averages[0], averages[1], averages[2]};
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
