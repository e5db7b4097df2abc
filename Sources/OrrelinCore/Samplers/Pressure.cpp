/*
 * Turns pressure readings into plain output values: a level's word, a percentage as a ratio, and a
 * flat list of the stalls present.
 */
#include "OrrelinCore/Samplers/Pressure.hpp"

#include <cmath>
#include <utility>

namespace orrelin {

const char* memoryPressureLevelName(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::normal:
            return "normal";
        case MemoryPressureLevel::warning:
            return "warning";
        case MemoryPressureLevel::critical:
            return "critical";
    }
    // Reached only by a value that matches no case above.
    return "normal";
}

// Rounds to hundredths of a percent before scaling, so 12.346 becomes 1235 / 10000 = 0.1235.
double stallRatio(double percent) {
    return std::round(percent * 100) / 10000;
}

// Entries point into `pressure`, which must outlive them unchanged; absent resources add nothing.
std::vector<NamedStall> namedStalls(const Pressure& pressure) {
    std::vector<NamedStall> stalls;
    const std::pair<const char*, const std::optional<ResourceStall>*> resources[] = {
        {"cpu", &pressure.cpu}, {"memory", &pressure.memory}, {"io", &pressure.io}};
    for (const auto& [name, resource] : resources) {
        if (!*resource) {
            continue;
        }
        if ((*resource)->some) {
            stalls.push_back({name, "some", &*(*resource)->some});
        }
        if ((*resource)->full) {
            stalls.push_back({name, "full", &*(*resource)->full});
        }
    }
    return stalls;
}

}  // namespace orrelin
