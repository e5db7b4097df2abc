// The machine's clocks against the kernel's own, each read between two readings of the clock it
// must be: the continuous clock CLOCK_BOOTTIME, the uptime CLOCK_MONOTONIC, the date the wall
// clock. (The first two differ only by time spent suspended, so on a machine that never slept
// they cannot be told apart.)
#include "OrrelinCore/Platform/Clock.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

namespace orrelin::platform {
namespace {

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST(ClockTests, LiveClocksReadTheKernelsClocks) {
    const std::shared_ptr<Clock> clock = machineClock();
    const double bootBefore = seconds(CLOCK_BOOTTIME);
    const double monotonicBefore = seconds(CLOCK_MONOTONIC);
    const Date dateBefore = currentDate();
    const double continuous =
        std::chrono::duration<double>(clock->continuousNow().time_since_epoch()).count();
    const double uptime = clock->systemUptime();
    const Date date = clock->now();
    const double bootAfter = seconds(CLOCK_BOOTTIME);
    const double monotonicAfter = seconds(CLOCK_MONOTONIC);
    const Date dateAfter = currentDate();

    EXPECT_GE(continuous, bootBefore);
    EXPECT_LE(continuous, bootAfter);
    EXPECT_GE(uptime, monotonicBefore);
    EXPECT_LE(uptime, monotonicAfter);
    EXPECT_GE(date, dateBefore);
    EXPECT_LE(date, dateAfter);
}

TEST(ClockTests, LiveContinuousClockNeverGoesBack) {
    const std::shared_ptr<Clock> clock = machineClock();
    ContinuousClock::time_point last = clock->continuousNow();
    for (int i = 0; i < 1000; ++i) {
        const ContinuousClock::time_point now = clock->continuousNow();
        ASSERT_GE(now, last);
        last = now;
    }
}

}  // namespace
}  // namespace orrelin::platform
