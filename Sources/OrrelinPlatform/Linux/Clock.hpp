// The Linux clocks behind the platform's Clock: which kernel clock each reading asks for is the
// whole of the matter (a machine under test never sleeps, so the choice shows only in the clock
// id asked), so the reading goes through a clock_gettime(2)-shaped seam that tests replace.
#pragma once

#include <time.h>

#include "OrrelinPlatform/Clock.hpp"

namespace orrelin::platform {

// Has the shape of clock_gettime(2).
using ClockReader = int (*)(clockid_t clock, timespec* now);

// continuousNow() reads CLOCK_BOOTTIME, which keeps counting while the machine is suspended
// (std::chrono::steady_clock is CLOCK_MONOTONIC on Linux and does not), so intervals that span
// a suspend are measured whole; systemUptime() reads CLOCK_MONOTONIC, which is meant to leave
// sleep out; now() is the wall clock. Stateless; any thread.
class LinuxClock : public Clock {
public:
    explicit LinuxClock(ClockReader read = &::clock_gettime) : read_(read) {}

    ContinuousClock::time_point continuousNow() override;
    double systemUptime() override;
    WallClockTime now() override;

private:
    ClockReader read_;
};

}  // namespace orrelin::platform
