// How hard the system is pressed for its resources, as the system itself rates it: on Linux the
// pressure stall figures of the CPU, memory and I/O (the share of time tasks waited for each);
// on macOS the kernel's memory pressure level and the share of memory it counts as available.
// Each figure is absent where the system does not give it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orrelin {

// The share of wall time in which tasks were stalled on one resource, as running averages in
// percent (0 to 100), and the stalled time since boot.
struct StallFigures {
    double tenSeconds = 0;
    double sixtySeconds = 0;
    double threeHundredSeconds = 0;
    double totalSeconds = 0;  // a counter: grows while tasks stall

    bool operator==(const StallFigures&) const = default;
};

// One resource's stalls: "some" while at least one runnable task waited for it, "full" while
// every runnable one did (Linux gives no "full" for the CPU before 5.13).
struct ResourceStall {
    std::optional<StallFigures> some;
    std::optional<StallFigures> full;

    bool operator==(const ResourceStall&) const = default;
};

// The kernel's rating of memory pressure, with the raw values of xnu's
// kern.memorystatus_vm_pressure_level (the dispatch memory pressure flags 1, 2 and 4).
enum class MemoryPressureLevel : std::int64_t { normal = 1, warning = 2, critical = 4 };

[[nodiscard]] constexpr std::int64_t rawValue(MemoryPressureLevel level) {
    return static_cast<std::int64_t>(level);
}

// The level whose raw value is `raw`, or absent for any other integer.
[[nodiscard]] constexpr std::optional<MemoryPressureLevel> memoryPressureLevelFromRawValue(
    std::int64_t raw) {
    switch (raw) {
        case 1:
            return MemoryPressureLevel::normal;
        case 2:
            return MemoryPressureLevel::warning;
        case 4:
            return MemoryPressureLevel::critical;
        default:
            return std::nullopt;
    }
}

// "normal", "warning" or "critical".
[[nodiscard]] const char* memoryPressureLevelName(MemoryPressureLevel level);

struct Pressure {
    std::optional<ResourceStall> cpu;  // Linux: /proc/pressure/cpu
    std::optional<ResourceStall> memory;
    std::optional<ResourceStall> io;
    std::optional<MemoryPressureLevel> memoryLevel;  // macOS
    std::optional<double> memoryAvailablePercent;    // macOS, 0 to 100

    bool operator==(const Pressure&) const = default;
};

// One stall figure of a Pressure with its names: resource "cpu", "memory" or "io", kind "some"
// or "full". Points into the Pressure it came from.
struct NamedStall {
    const char* resource;
    const char* kind;
    const StallFigures* figures;
};

// A stall share in percent as a ratio (0 to 1), rounded to the kernel's hundredths of a percent
// so that 47.01 % is written 0.4701 and not 0.47009999999999996.
[[nodiscard]] double stallRatio(double percent);

// The stalls present in `pressure`, resource by resource (cpu, memory, io), "some" before "full".
[[nodiscard]] std::vector<NamedStall> namedStalls(const Pressure& pressure);

}  // namespace orrelin
