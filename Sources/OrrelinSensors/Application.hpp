// The process's application object: a run loop on the main thread that drives repeating timers
// until the process is asked to terminate. A background helper
// built on it has no user interface; termination requests (SIGTERM, SIGINT on Linux) end the run
// loop so that the process leaves through a normal return from main.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orrelin::sensors {

// The system's mechanism under a run loop that the application drives itself (Linux's; see
// Linux/ApplicationSystem.hpp). macOS runs AppKit's loop and has none.
class RunLoopSystem;

// A repeating timer scheduled on an Application. It fires on a fixed schedule: its first fire
// date, then every interval after it. When the loop was busy or asleep past one or more fire
// dates, the timer fires once and goes on with the next fire date still in the future: missed
// ticks are skipped, never bunched. Used on the thread that runs the loop only.
class Timer {
public:
    // The shortest interval a timer runs at, so that a zero or negative request cannot spin
    // (NSTimer itself puts such an interval up to this 0.1 ms).
    static constexpr std::chrono::nanoseconds shortestInterval = std::chrono::microseconds{100};

    // A timer that fires first at `firstFire` and then every `interval`, never more often than
    // shortestInterval.
    Timer(std::chrono::nanoseconds interval, std::chrono::nanoseconds firstFire,
          std::function<void()> block)
        : interval_(std::max(interval, shortestInterval)),
          fireDate_(firstFire),
          block_(std::move(block)) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    [[nodiscard]] std::chrono::nanoseconds interval() const { return interval_; }
    // The monotonic time of the next fire.
    [[nodiscard]] std::chrono::nanoseconds fireDate() const { return fireDate_; }
    // How late the timer may fire to save wake-ups; zero until set.
    [[nodiscard]] std::chrono::nanoseconds tolerance() const { return tolerance_; }
    // Sets the tolerance (negative counts as zero). The loop applies the smallest tolerance of
    // its timers as its thread's timer slack.
    void setTolerance(std::chrono::nanoseconds tolerance);

private:
    friend class Application;

    std::chrono::nanoseconds interval_;
    std::chrono::nanoseconds fireDate_;
    std::chrono::nanoseconds tolerance_{0};
    std::function<void()> block_;
};

// The process's application object: it owns the run loop and the timers scheduled on it.
// Used from the main thread only.
class Application {
public:
    // An application whose loop runs on `system`. Only a system whose application drives its own
    // loop defines it (Linux, where tests hand a system that moves time).
    explicit Application(std::unique_ptr<RunLoopSystem> system);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The process's application object on the machine's run loop system, created on first use
    // (which therefore must happen on the main thread before any other thread starts; see
    // Linux/ApplicationSystem.hpp).
    [[nodiscard]] static Application& shared();

    // Schedules a repeating timer that first fires `interval` (positive) after now and calls
    // `block` on every fire. The loop keeps the timer for the rest of its life; the returned
    // handle lets the caller set the tolerance.
    std::shared_ptr<Timer> scheduledTimer(std::chrono::nanoseconds interval,
                                          std::function<void()> block);

    // Makes the process an application without a user interface: on macOS it never shows a Dock
    // icon or a menu bar and cannot become the active application, and from now on it is listed
    // among the running applications of its bundle. Linux has neither, so there it does nothing.
    void prohibitActivation();

    // Runs the loop on the calling thread, firing timers as they come due, until termination is
    // requested; then returns. Timers fire one at a time, never overlapping.
    void run();

private:
    // An application on the system's own run loop, which needs no RunLoopSystem (macOS).
    Application() = default;

    void applyTimerSlack();

    // Shared rather than unique only so that this header, which cannot see the type, may
    // destroy it; nothing else holds it.
    std::shared_ptr<RunLoopSystem> system_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::chrono::nanoseconds appliedSlack_{-1};
};

}  // namespace orrelin::sensors
