// The Linux clocks: CLOCK_BOOTTIME for intervals and CLOCK_MONOTONIC for the uptime.
#include "OrrelinPlatform/Linux/Clock.hpp"

namespace orrelin::platform {
namespace {

std::chrono::nanoseconds read(ClockReader reader, clockid_t clock) {
    timespec now{};
    reader(clock, &now);  // cannot fail for these clocks on any supported kernel
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

ContinuousClock::time_point LinuxClock::continuousNow() {
    return ContinuousClock::time_point(read(read_, CLOCK_BOOTTIME));
}

double LinuxClock::systemUptime() {
    return std::chrono::duration<double>(read(read_, CLOCK_MONOTONIC)).count();
}

WallClockTime LinuxClock::now() {
    return wallClockNow();
}

std::shared_ptr<Clock> machineClock() {
    return std::make_shared<LinuxClock>();
}

}  // namespace orrelin::platform
