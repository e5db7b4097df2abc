#include "OrrelinCore/Samplers/Temperatures.hpp"

#include <algorithm>

namespace orrelin {

Temperatures::Temperatures(std::vector<TemperatureReading> list) : readings(std::move(list)) {
    // std::string compares char_traits<char>, which orders bytes as unsigned: byte-wise order.
    auto precedes = [](const TemperatureReading& a, const TemperatureReading& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        return a.key < b.key;
    };
    // The sampler hands over readings already in order; a stable sort would still allocate its
    // scratch buffer on every sample, so it only runs when there is something to move.
    if (!std::ranges::is_sorted(readings, precedes)) {
        std::ranges::stable_sort(readings, precedes);
    }
}

std::optional<double> Temperatures::maximum(SensorGroup group) const {
    std::optional<double> highest;
    for (const TemperatureReading& reading : readings) {
        if (reading.group == group && (!highest || reading.celsius > *highest)) {
            highest = reading.celsius;
        }
    }
    return highest;
}

int Temperatures::count(SensorGroup group) const {
    return static_cast<int>(std::ranges::count(readings, group, &TemperatureReading::group));
}

std::vector<SensorGroup> Temperatures::groups() const {
    std::vector<SensorGroup> present;
    for (SensorGroup group : allSensorGroups) {
        if (count(group) > 0) {
            present.push_back(group);
        }
    }
    return present;
}

}  // namespace orrelin
