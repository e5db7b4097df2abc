// The figures the monitor derives from a snapshot's records, and their alert levels, each
// derived here once: the text view, the JSON line and the Prometheus exposition write the same
// number for a figure and grade it alike. Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "OrrelinCore/SystemSnapshot.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"

namespace orrelin::monitor {

// The battery's charge as a fraction from 0 to 1 (its percentage over 100).
[[nodiscard]] double chargeFraction(const BatteryStatus& battery);

// The swap in use as a fraction of the swap allocated; absent when none is allocated.
[[nodiscard]] std::optional<double> swapFraction(const MemoryUsage& memory);

// The battery's time remaining in seconds (until full on mains power, until empty on battery);
// absent when the system gives no time, or one below zero or beyond a week
// (longestBatteryEstimateMinutes), which no battery takes.
[[nodiscard]] std::optional<std::int64_t> secondsRemaining(const BatteryStatus& battery);

// The level of each figure against its rule in `thresholds`. A volume and a temperature reading
// are graded one at a time; a temperature of a group without a rule (any but cpu and gpu) is
// always none.
[[nodiscard]] AlertLevel cpuLevel(const CPUUsage& cpu, const Thresholds& thresholds);
[[nodiscard]] AlertLevel memoryLevel(const MemoryUsage& memory, const Thresholds& thresholds);
// Absent when no swap is allocated.
[[nodiscard]] std::optional<AlertLevel> swapLevel(const MemoryUsage& memory,
                                                  const Thresholds& thresholds);
[[nodiscard]] AlertLevel volumeLevel(const VolumeUsage& volume, const Thresholds& thresholds);
[[nodiscard]] AlertLevel batteryLevel(const BatteryStatus& battery, const Thresholds& thresholds);
[[nodiscard]] AlertLevel temperatureLevel(SensorGroup group, double celsius,
                                          const Thresholds& thresholds);
// The memory-pressure rule on Linux's "some" memory stall over 10 s, or, where the kernel gives
// its own level instead (macOS), that level while the rule is enabled; absent when the pressure
// has neither.
[[nodiscard]] std::optional<AlertLevel> memoryPressureLevel(const Pressure& pressure,
                                                            const Thresholds& thresholds);

// The highest level of each figure present in `snapshot`, in figure order (disk: the fullest
// volume's level; the temperatures: the level of the group's hottest reading; swap only when
// some is allocated); shared by the JSON line and the exposition so that both grade alike.
struct FigureLevel {
    Figure figure;
    AlertLevel level;
};
[[nodiscard]] std::vector<FigureLevel> gradeSnapshot(const SystemSnapshot& snapshot,
                                                     const Thresholds& thresholds);

// The text name of an alert level, as the JSON line and the exposition write it: "none",
// "warning", "critical".
[[nodiscard]] std::string_view alertLevelName(AlertLevel level);

// Where the sensor data came from, as the JSON line and the exposition spell it: "helper",
// "helperStale", "direct", "helperMissing" (the availability's own case names).
[[nodiscard]] std::string_view sensorSourceName(SensorAvailability::Kind kind);

}  // namespace orrelin::monitor
