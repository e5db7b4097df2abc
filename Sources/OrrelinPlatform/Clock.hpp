// The clocks the samplers read, behind one small interface so that tests move time instead of
// sleeping: a monotonic clock that keeps counting while the machine sleeps (for intervals), the
// system uptime that does not (for display), and the wall-clock date.
#pragma once

#include <chrono>
#include <memory>

namespace orrelin::platform {

// Instants of the monotonic clock that counts sleep too. It never goes backwards, and changes
// of the wall-clock time do not move it.
struct ContinuousClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock, duration>;
    static constexpr bool is_steady = true;
};

// A wall-clock instant as the platform hands it up: microseconds since 1970-01-01T00:00:00Z in
// 64 bits. It is the library's Date by construction (the library checks that the two stay one
// type where it reads the clock), spelled here so that the platform needs nothing above it.
using WallClockTime = std::chrono::sys_time<std::chrono::microseconds>;

// The wall clock's current time, to the microsecond (the part below is dropped).
[[nodiscard]] inline WallClockTime wallClockNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

class Clock {
public:
    virtual ~Clock() = default;

    // The current instant of the continuous clock.
    [[nodiscard]] virtual ContinuousClock::time_point continuousNow() = 0;
    // Seconds the system has been awake since it was last started.
    [[nodiscard]] virtual double systemUptime() = 0;
    // The current wall-clock time.
    [[nodiscard]] virtual WallClockTime now() = 0;
};

// The machine's clocks; stateless, any thread.
[[nodiscard]] std::shared_ptr<Clock> machineClock();

}  // namespace orrelin::platform
