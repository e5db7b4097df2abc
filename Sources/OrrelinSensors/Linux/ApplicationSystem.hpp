// What the Linux application object is built on: the machine's run loop system and the file the
// process runs. macOS has its own application object (AppKit's) and bundle, and needs neither.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "OrrelinSensors/Application.hpp"

namespace orrelin::sensors {

// What a run loop needs of the system: a monotonic clock, a wait that a termination request
// interrupts, and the timer slack of the thread that runs the loop. Tests replace it to move
// time instead of sleeping.
class RunLoopSystem {
public:
    // Waiting without a deadline.
    static constexpr std::chrono::nanoseconds forever = std::chrono::nanoseconds::max();

    virtual ~RunLoopSystem() = default;

    // The monotonic clock's time (it stops while the machine sleeps), from an arbitrary epoch.
    [[nodiscard]] virtual std::chrono::nanoseconds now() = 0;
    // Sleeps until the monotonic time `deadline` (`forever`: no deadline) or until termination
    // is requested, whichever comes first. True when termination was requested; a request that
    // arrived before the call counts too. Returns at once when the deadline has passed.
    [[nodiscard]] virtual bool waitUntil(std::chrono::nanoseconds deadline) = 0;
    // How much later than its deadline the system may end a wait, to coalesce wake-ups.
    virtual void setTimerSlack(std::chrono::nanoseconds slack) = 0;
};

// The file this process runs, with every symbolic link resolved. Empty when the platform does
// not tell (on Linux: /proc is not mounted).
[[nodiscard]] std::filesystem::path executablePath();

// The machine's run loop system. On Linux it blocks SIGTERM and SIGINT for the calling thread
// and receives them through a signalfd, so it must be created on the main thread before any
// other thread starts; from then on such a signal never kills the process: it ends the run loop,
// or is dropped at exit when the process never runs one. Waits sleep until absolute deadlines
// of CLOCK_MONOTONIC; the slack is the thread's timer slack. A wait never lasts longer than the
// time to its deadline measured when it began, even if the clock steps back meanwhile. `clock`
// replaces CLOCK_MONOTONIC as the loop's clock (tests step it); empty for the machine's.
[[nodiscard]] std::unique_ptr<RunLoopSystem> makeSystemRunLoop(
    std::function<std::chrono::nanoseconds()> clock = {});

}  // namespace orrelin::sensors
