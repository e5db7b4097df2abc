// The clocks of Darwin: the continuous time base, and the uptime of Foundation's process
// information object. Built with automatic reference counting.
// Facts: docs/platform/macos.md#clocks.
#import <Foundation/Foundation.h>

#include <time.h>

#include <chrono>
#include <memory>

#include "OrrelinPlatform/Clock.hpp"

namespace orrelin::platform {
namespace {

class DarwinClock final : public Clock {
public:
    ContinuousClock::time_point continuousNow() override {
        // CLOCK_MONOTONIC_RAW reads the continuous time base, which keeps counting while the
        // machine sleeps (CLOCK_UPTIME_RAW would stop).
        return ContinuousClock::time_point(
            std::chrono::nanoseconds(clock_gettime_nsec_np(CLOCK_MONOTONIC_RAW)));
    }
    double systemUptime() override {
        @autoreleasepool {
            return NSProcessInfo.processInfo.systemUptime;
        }
    }
    WallClockTime now() override { return wallClockNow(); }
};

}  // namespace

std::shared_ptr<Clock> machineClock() {
    return std::make_shared<DarwinClock>();
}

}  // namespace orrelin::platform
