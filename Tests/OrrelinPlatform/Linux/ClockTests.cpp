// The machine's clocks: which kernel clock each reading asks for, through a stand-in
// clock_gettime that answers each clock id with a value of its own (CLOCK_BOOTTIME and
// CLOCK_MONOTONIC differ only by time spent suspended, so on a machine that never slept only the
// id asked for tells them apart); and, live, each read between two readings of the clock it
// must be.
#include "OrrelinCore/Date.hpp"
#include "OrrelinPlatform/Linux/Clock.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <vector>

namespace orrelin::platform {
namespace {

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<clockid_t> gAsked;

// Every clock a second apart from the next, so that a reading names the clock it came from.
int fakeClockGettime(clockid_t clock, timespec* now) {
    gAsked.push_back(clock);
    switch (clock) {
        case CLOCK_BOOTTIME:
            *now = {5000, 250'000'000};
            return 0;
        case CLOCK_MONOTONIC:
            *now = {4000, 500'000'000};
            return 0;
        case CLOCK_REALTIME:
            *now = {3000, 0};
            return 0;
        default:
            *now = {1, 0};
            return 0;
    }
}

TEST(ClockTests, IntervalsCountSuspendAndTheUptimeDoesNot) {
    LinuxClock clock(&fakeClockGettime);
    gAsked.clear();
    EXPECT_EQ(clock.continuousNow().time_since_epoch(), std::chrono::milliseconds(5'000'250));
    EXPECT_EQ(gAsked, std::vector<clockid_t>{CLOCK_BOOTTIME});
    gAsked.clear();
    EXPECT_EQ(clock.systemUptime(), 4000.5);
    EXPECT_EQ(gAsked, std::vector<clockid_t>{CLOCK_MONOTONIC});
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
