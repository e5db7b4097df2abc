// The kernel's pressure stall figures in the shape Linux publishes them (/proc/pressure/cpu,
// memory and io): for one resource, the share of wall time in which some runnable tasks ("some")
// or all of them ("full") were stalled waiting for it, averaged over 10, 60 and 300 seconds, and
// the stalled time since boot. Systems without such figures answer absent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace orrelin::platform {

// One line of a pressure file: "some avg10=0.12 avg60=0.05 avg300=0.01 total=123456".
struct StallLine {
    double avg10 = 0;  // percent of the last 10 seconds
    double avg60 = 0;
    double avg300 = 0;
    std::uint64_t totalMicroseconds = 0;  // stalled time since boot

    bool operator==(const StallLine&) const = default;
};

// A pressure file: either line may be missing (the kernel writes no "full" line for the CPU
// before 5.13, and a line that cannot be read is left out alone).
struct StallLines {
    std::optional<StallLine> some;
    std::optional<StallLine> full;

    bool operator==(const StallLines&) const = default;
};

enum class StallResource { cpu, memory, io };

class PressureStall {
public:
    virtual ~PressureStall() = default;

    // The resource's current figures; absent when the system has none (no such file, a kernel
    // built without pressure stall information, or a file with neither line readable). Not for
    // concurrent use of one object.
    [[nodiscard]] virtual std::optional<StallLines> read(StallResource resource) = 0;
};

// This machine's pressure stall figures. Opens nothing until first read.
[[nodiscard]] std::shared_ptr<PressureStall> machinePressureStall();

}  // namespace orrelin::platform
