#include "OrrelinCore/Samplers/Fans.hpp"

#include <algorithm>
#include <limits>

namespace orrelin {

std::string FanReading::name() const {
    if (!label.empty()) {
        return label;
    }
    // index + 1 would overflow for the largest index; its successor is written out instead.
    if (index == std::numeric_limits<std::int64_t>::max()) {
        return "Fan 9223372036854775808";
    }
    return "Fan " + std::to_string(index + 1);
}

std::optional<double> FanReading::fraction() const {
    if (!minimumRPM || !maximumRPM || !(*maximumRPM > *minimumRPM)) {
        return std::nullopt;
    }
    const double f = (rpm - *minimumRPM) / (*maximumRPM - *minimumRPM);
    if (f <= 0) {
        return 0.0;
    }
    if (f > 1) {
        return 1.0;
    }
    return f;
}

Fans::Fans(std::vector<FanReading> list) : readings(std::move(list)) {
    // The sampler hands over readings already in index order; a stable sort would still
    // allocate its scratch buffer on every sample, so it only runs when there is something to
    // move.
    if (!std::ranges::is_sorted(readings, {}, &FanReading::index)) {
        std::ranges::stable_sort(readings, {}, &FanReading::index);
    }
}

std::optional<FanReading> Fans::fastest() const {
    if (readings.empty()) {
        return std::nullopt;
    }
    const FanReading* best = &readings.front();
    for (const FanReading& reading : readings) {
        if (reading.rpm > best->rpm) {
            best = &reading;
        }
    }
    return *best;
}

}  // namespace orrelin
