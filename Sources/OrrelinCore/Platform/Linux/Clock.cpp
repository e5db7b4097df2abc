// The Linux clocks: CLOCK_BOOTTIME for intervals, because it keeps counting while the machine
// is suspended (std::chrono::steady_clock is CLOCK_MONOTONIC there and does not), and
// CLOCK_MONOTONIC for the uptime, which is meant to leave sleep out.
#include "OrrelinCore/Platform/Clock.hpp"

#include <time.h>

namespace orrelin::platform {
namespace {

std::chrono::nanoseconds read(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);  // cannot fail for these clocks on any supported kernel
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class LinuxClock : public Clock {
public:
    ContinuousClock::time_point continuousNow() override {
        return ContinuousClock::time_point(read(CLOCK_BOOTTIME));
    }
    double systemUptime() override {
        return std::chrono::duration<double>(read(CLOCK_MONOTONIC)).count();
    }
    Date now() override { return currentDate(); }
};

}  // namespace

std::shared_ptr<Clock> machineClock() {
    return std::make_shared<LinuxClock>();
}

}  // namespace orrelin::platform
