// When the monitor's frames are due, and the waits between them. The first frame comes half a
// second after a priming sample (as soon as a rate can be measured, as a single snapshot does),
// or sooner with a shorter --watch; the next ones one interval apart, and a frame that took
// longer than the interval does not make the next ones hurry: the one after it comes a whole
// interval later, so that every frame's rates cover a real interval. SIGINT, SIGTERM, SIGWINCH, SIGTSTP
// and SIGCONT only write a byte into a pipe that the wait polls (with the keyboard, where `q`
// quits and `h` or `?` asks for the keys), so that an interrupt ends a wait at once and the caller
// leaves through its ordinary path, and Ctrl-Z lets the caller give the terminal back before it
// stops; nothing else happens in the signal handler.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orrelin::monitor {

// Routes SIGINT, SIGTERM, SIGWINCH, SIGTSTP and SIGCONT into the pipe that FrameSchedule::wait()
// polls, replacing the process's handlers for them (system calls they interrupt are restarted).
// False when the pipe cannot be made (the process is out of descriptors); nothing is installed
// then. Call once, from the main thread, before the first wait.
[[nodiscard]] bool catchSignals();

// SIGINT or SIGTERM has come since catchSignals(): the run is to end. A writer stuck behind a
// reader that does not read gives up its line after a short grace then.
[[nodiscard]] bool endingAsked();

// The descriptor that is readable while a caught signal waits to be seen by a wait (-1 before
// catchSignals()); polled, never read, by a writer that waits for its reader.
[[nodiscard]] int signalDescriptor();

// Stops the process as SIGTSTP's own action would (the shell then sees a stopped job), after the
// caller has given the terminal back; returns once the process is continued (`fg`, `bg`), and
// SIGTSTP is caught again. A SIGCONT that continues it is also reported by the next wait.
void stopUntilContinued();

// What ended a wait.
enum class Wake {
    due,          // the next frame is due
    interrupted,  // SIGINT
    terminated,   // SIGTERM
    quit,         // `q` or `Q` on the keyboard
    resized,      // SIGWINCH: the terminal's size changed, the frame is not due yet
    suspended,    // SIGTSTP (Ctrl-Z): give the terminal back, then stopUntilContinued()
    continued,    // SIGCONT: the process runs again after a stop (`fg`, `bg`)
    keys,         // `h` or `?` on the keyboard: show or hide which keys do what
};

class FrameSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    // A --watch every `watch` for `count` frames (absent: until interrupted), or without `watch`
    // a single frame. Nothing is due until start().
    FrameSchedule(std::optional<Seconds> watch, std::optional<std::int64_t> count);

    // The time from start() to the first frame: half a second, or `watch` when shorter.
    [[nodiscard]] Clock::duration firstDelay() const { return firstDelay_; }
    // The time from one frame to the next.
    [[nodiscard]] Clock::duration interval() const { return interval_; }

    // When the next frame is due (after start()).
    [[nodiscard]] Clock::time_point due() const { return due_; }

    // The first frame becomes due firstDelay() from now.
    void start();

    // Another frame is to come: fewer frames were written than asked for.
    [[nodiscard]] bool wantsFrame() const;

    // Waits until the next frame is due, or until a caught signal or (with `keys`, the keyboard
    // taken by a TerminalSession) the `q`, `h` or `?` key comes first. A keyboard that has closed is no longer
    // watched. Returns at once for a signal that came before the call.
    [[nodiscard]] Wake wait(bool keys);

    // Waits until `descriptor` is readable (Wake::due: what it announces is there; at once for a
    // negative descriptor), or until a caught signal or `q` comes first, as wait() does; the
    // schedule's own time plays no part. The monitor waits so for a sample under way.
    [[nodiscard]] Wake waitReadable(bool keys, int descriptor);

    // The priming sample is in: the first frame is due no sooner than a tenth of the interval
    // from now, also when the priming sample took longer than the first delay (a volume refresh
    // that waited), so that the first frame's rates cover a real interval, not a millisecond.
    void primed();

    // A frame was written: the next is due one interval after this one was; when that has
    // already passed (the frame came late), one whole interval from now. A sample taken at once
    // after a late one would measure nothing: every processor idle over a millisecond.
    void frameWritten();

private:
    [[nodiscard]] Wake waitFor(bool keys, int descriptor);

    Clock::duration firstDelay_;
    Clock::duration interval_;
    std::int64_t frames_;  // negative: until interrupted
    std::int64_t written_ = 0;
    Clock::time_point due_{};
    bool keyboardOpen_ = true;
};

}  // namespace orrelin::monitor
