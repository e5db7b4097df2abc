// The self-pipe: the handler writes one byte that names the signal, non-blocking (a full pipe
// already holds a wake-up; a lost resize is redrawn with the next frame), and the wait reads every
// byte waiting at once.
#include "OrrelinMonitor/FrameSchedule.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "OrrelinMonitor/KeyBindings.hpp"

namespace orrelin::monitor {
namespace {

// A single snapshot still needs two samples for its CPU and network figures; this is the time
// between them.
constexpr FrameSchedule::Seconds oneShotInterval{0.5};

// The longest single poll; the clock is checked again after it.
constexpr std::int64_t longestPollMilliseconds = 60'000;

// The pipe the signal handler writes into; read end first. The byte says which signal came.
int wakePipe[2] = {-1, -1};
constexpr char interruptByte = 'i';
constexpr char terminateByte = 't';
constexpr char resizeByte = 'w';
constexpr char suspendByte = 'z';
constexpr char continueByte = 'c';

// Set by SIGINT and SIGTERM, and never cleared: the run is to end.
volatile sig_atomic_t ending = 0;

extern "C" void onSignal(int signal) {
    const int saved = errno;
    if (signal == SIGINT || signal == SIGTERM) {
        ending = 1;
    }
    const char byte = signal == SIGINT     ? interruptByte
                      : signal == SIGWINCH ? resizeByte
                      : signal == SIGTSTP  ? suspendByte
                      : signal == SIGCONT  ? continueByte
                                           : terminateByte;
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool catchSignals() {
    if (pipe(wakePipe) != 0) {
        return false;
    }
    for (const int descriptor : wakePipe) {
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Writes to standard output go on after a signal; the poll in wait() returns at once.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGTSTP, &action, nullptr);
    sigaction(SIGCONT, &action, nullptr);
    return true;
}

bool endingAsked() {
    return ending != 0;
}

int signalDescriptor() {
    return wakePipe[0];
}

void stopUntilContinued() {
    struct sigaction ours {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    // With the default action, the signal stops the process before raise() returns; it returns
    // once SIGCONT has continued the process.
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

FrameSchedule::FrameSchedule(std::optional<Seconds> watch, std::optional<std::int64_t> count)
    : firstDelay_(std::chrono::duration_cast<Clock::duration>(
          std::min(watch.value_or(oneShotInterval), oneShotInterval))),
      interval_(std::chrono::duration_cast<Clock::duration>(watch.value_or(oneShotInterval))),
      frames_(watch ? count.value_or(-1) : 1) {}

void FrameSchedule::start() {
    due_ = Clock::now() + firstDelay_;
}

bool FrameSchedule::wantsFrame() const {
    return frames_ < 0 || written_ < frames_;
}

void FrameSchedule::primed() {
    due_ = std::max(due_, Clock::now() + interval_ / 10);
}

void FrameSchedule::frameWritten() {
    ++written_;
    const auto now = Clock::now();
    due_ = due_ + interval_ > now ? due_ + interval_ : now + interval_;
}

Wake FrameSchedule::wait(bool keys) {
    return waitFor(keys, -1);
}

Wake FrameSchedule::waitReadable(bool keys, int descriptor) {
    if (descriptor < 0) {
        return Wake::due;
    }
    return waitFor(keys, descriptor);
}

// With a descriptor, until it is readable; without, until the next frame is due.
Wake FrameSchedule::waitFor(bool keys, int descriptor) {
    for (;;) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now());
        pollfd watched[3] = {{wakePipe[0], POLLIN, 0},
                             {keys && keyboardOpen_ ? STDIN_FILENO : -1, POLLIN, 0},
                             {descriptor, POLLIN, 0}};
        const std::int64_t timeout =
            descriptor >= 0
                ? longestPollMilliseconds
                : std::max<std::int64_t>(
                      0, std::min<std::int64_t>(remaining.count(), longestPollMilliseconds));
        const int ready = poll(watched, 3, static_cast<int>(timeout));
        if (ready > 0) {
            // The most pressing wake of all the bytes waiting: an ending first, then a stop, then a
            // continuation (which lays the frame out again, a resize included).
            bool resized = false;
            bool suspended = false;
            bool continued = false;
            char bytes[64];
            for (ssize_t count; (count = read(wakePipe[0], bytes, sizeof bytes)) > 0;) {
                for (ssize_t index = 0; index < count; ++index) {
                    switch (bytes[index]) {
                        case interruptByte:
                            return Wake::interrupted;
                        case terminateByte:
                            return Wake::terminated;
                        case suspendByte:
                            suspended = true;
                            break;
                        case continueByte:
                            continued = true;
                            break;
                        default:
                            resized = true;
                    }
                }
            }
            bool keysAsked = false;
            if ((watched[1].revents & POLLIN) != 0) {
                const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
                for (ssize_t index = 0; index < count; ++index) {
                    const KeyRequest request = keyRequest(bytes[index]);
                    if (request == KeyRequest::quit) {
                        return Wake::quit;
                    }
                    keysAsked = keysAsked || request == KeyRequest::keys;
                }
            } else if ((watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                keyboardOpen_ = false;
            }
            if (suspended) {
                return Wake::suspended;
            }
            if (continued) {
                // A keyboard that closed while the process was stopped may be a new one now.
                keyboardOpen_ = true;
                return Wake::continued;
            }
            if (resized) {
                return Wake::resized;
            }
            if (keysAsked) {
                return Wake::keys;
            }
            if ((watched[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
                return Wake::due;
            }
            continue;
        }
        if (ready == 0 && descriptor < 0 && remaining.count() <= 0) {
            return Wake::due;
        }
        // A timeout before the deadline (the cap above) or EINTR: check the clock again.
    }
}

}  // namespace orrelin::monitor
