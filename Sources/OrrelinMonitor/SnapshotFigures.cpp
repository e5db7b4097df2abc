// Derived figures and grades.
#include "OrrelinMonitor/SnapshotFigures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orrelin::monitor {

// Turns the records of a snapshot into fractions, seconds and alert levels, keeping no state
// between calls. The functions for one figure work out its number and pass it to that figure's
// rule in the thresholds; gradeSnapshot calls them for the records that are present and gathers
// the results in one list. An absent result means there is no figure to show, which is not the
// same as a figure graded none.
double chargeFraction(const BatteryStatus& battery) {
    return static_cast<double>(battery.percentage) / 100.0;
}

std::optional<double> swapFraction(const MemoryUsage& memory) {
    // Without this check a machine with no swap would divide zero by zero and yield NaN. With 1
    // GiB used of 4 GiB the result is 0.25.
    if (memory.swapTotal == 0) {
        return std::nullopt;
    }
    return static_cast<double>(memory.swapUsed) / static_cast<double>(memory.swapTotal);
}

std::optional<std::int64_t> secondsRemaining(const BatteryStatus& battery) {
    const auto minutes = battery.minutesRemaining;
    // Zero and the limit itself both pass. Checking the range before the multiplication keeps the
    // product small: 90 minutes give 5400 seconds.
    if (!minutes || *minutes < 0 || *minutes > longestBatteryEstimateMinutes) {
        return std::nullopt;
    }
    return *minutes * 60;
}

AlertLevel cpuLevel(const CPUUsage& cpu, const Thresholds& thresholds) {
    return thresholds.gradeFraction(Figure::cpu, cpu.busy());
}

AlertLevel memoryLevel(const MemoryUsage& memory, const Thresholds& thresholds) {
    return thresholds.gradeFraction(Figure::memory, memory.usedFraction());
}

std::optional<AlertLevel> swapLevel(const MemoryUsage& memory, const Thresholds& thresholds) {
    const auto fraction = swapFraction(memory);
    if (!fraction) {
        return std::nullopt;
    }
    return thresholds.gradeFraction(Figure::swap, *fraction);
}

AlertLevel volumeLevel(const VolumeUsage& volume, const Thresholds& thresholds) {
    return thresholds.gradeFraction(Figure::disk, volume.usedFraction());
}

AlertLevel batteryLevel(const BatteryStatus& battery, const Thresholds& thresholds) {
    return thresholds.gradeFraction(Figure::battery, chargeFraction(battery));
}

AlertLevel temperatureLevel(SensorGroup group, double celsius, const Thresholds& thresholds) {
    switch (group) {
        case SensorGroup::cpu:
            return thresholds.grade(Figure::cpuTemperature, celsius);
        case SensorGroup::gpu:
            return thresholds.grade(Figure::gpuTemperature, celsius);
        default:
            return AlertLevel::none;
    }
}

std::optional<AlertLevel> memoryPressureLevel(const Pressure& pressure,
                                              const Thresholds& thresholds) {
    // The stall figure wins when both are present, and is graded against the rule's limits like
    // any other number. The kernel's level below is already a grade, so of the rule only its
    // enabled switch applies to it.
    if (pressure.memory && pressure.memory->some) {
        return thresholds.grade(Figure::memoryPressure, pressure.memory->some->tenSeconds);
    }
    if (!pressure.memoryLevel) {
        return std::nullopt;
    }
    // A disabled rule gives none rather than absent, so the figure keeps its place in
    // gradeSnapshot's list.
    if (!thresholds.rule(Figure::memoryPressure).enabled) {
        return AlertLevel::none;
    }
    switch (*pressure.memoryLevel) {
        case MemoryPressureLevel::normal:
            return AlertLevel::none;
        case MemoryPressureLevel::warning:
            return AlertLevel::warning;
        case MemoryPressureLevel::critical:
            return AlertLevel::critical;
    }
    // Reached only by a value outside the three cases.
    return AlertLevel::none;
}

std::vector<FigureLevel> gradeSnapshot(const SystemSnapshot& snapshot,
                                       const Thresholds& thresholds) {
    std::vector<FigureLevel> levels;
    if (snapshot.cpu) {
        levels.push_back({Figure::cpu, cpuLevel(*snapshot.cpu, thresholds)});
    }
    if (snapshot.memory) {
        levels.push_back({Figure::memory, memoryLevel(*snapshot.memory, thresholds)});
        if (const auto level = swapLevel(*snapshot.memory, thresholds)) {
            levels.push_back({Figure::swap, *level});
        }
    }
    if (!snapshot.volumes.empty()) {
        AlertLevel disk = AlertLevel::none;
        for (const VolumeUsage& volume : snapshot.volumes) {
            // This relies on the enumerators rising from none through warning to critical: volumes
            // graded none, warning and none make the disk figure a warning.
            disk = std::max(disk, volumeLevel(volume, thresholds));
        }
        levels.push_back({Figure::disk, disk});
    }
    if (snapshot.battery) {
        levels.push_back({Figure::battery, batteryLevel(*snapshot.battery, thresholds)});
    }
    // Each pair must match the switch in temperatureLevel, or a level would be listed under a
    // figure whose rule did not grade it.
    for (const auto& [group, figure] : {std::pair{SensorGroup::cpu, Figure::cpuTemperature},
                                        std::pair{SensorGroup::gpu, Figure::gpuTemperature}}) {
        // No temperatures at all and a group without a reading end alike: the figure is left out
        // of the list.
        const auto hottest =
            snapshot.temperatures ? snapshot.temperatures->maximum(group) : std::nullopt;
        if (hottest) {
            levels.push_back({figure, temperatureLevel(group, *hottest, thresholds)});
        }
    }
    if (snapshot.pressure) {
        if (const auto level = memoryPressureLevel(*snapshot.pressure, thresholds)) {
            levels.push_back({Figure::memoryPressure, *level});
        }
    }
    return levels;
}

std::string_view alertLevelName(AlertLevel level) {
    switch (level) {
        case AlertLevel::warning:
            return "warning";
        case AlertLevel::critical:
            return "critical";
        case AlertLevel::none:
            break;
    }
    return "none";
}

std::string_view sensorSourceName(SensorAvailability::Kind kind) {
    switch (kind) {
        case SensorAvailability::Kind::helper:
            return "helper";
        case SensorAvailability::Kind::helperStale:
            return "helperStale";
        case SensorAvailability::Kind::direct:
            return "direct";
        case SensorAvailability::Kind::helperMissing:
            // Leaving the switch here lets the final return also serve a value outside the
            // enumerators.
            break;
    }
    return "helperMissing";
}

}  // namespace orrelin::monitor
