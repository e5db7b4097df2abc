// The application run loop on Linux: timers on CLOCK_MONOTONIC deadlines, termination requests
// through a signalfd, tolerance as the thread's timer slack.
#include "OrrelinSensors/Linux/ApplicationSystem.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <system_error>

#include "OrrelinPlatform/ExecutablePath.hpp"

namespace orrelin::sensors {
namespace {

using std::chrono::nanoseconds;

timespec toTimespec(nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>((duration - seconds).count())};
}

nanoseconds monotonicNow() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::seconds{time.tv_sec} + nanoseconds{time.tv_nsec};
}

class LinuxRunLoopSystem final : public RunLoopSystem {
public:
    explicit LinuxRunLoopSystem(std::function<nanoseconds()> clock) : clock_(std::move(clock)) {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGINT);
        // Blocked signals stay pending instead of running their default action (which would kill
        // the process), and the signalfd hands them to the loop. Should the descriptor not open,
        // the signals are still absorbed; the loop then only ends when the process is killed.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        signalDescriptor_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    }

    ~LinuxRunLoopSystem() override {
        if (signalDescriptor_ >= 0) {
            close(signalDescriptor_);
        }
    }

    LinuxRunLoopSystem(const LinuxRunLoopSystem&) = delete;
    LinuxRunLoopSystem& operator=(const LinuxRunLoopSystem&) = delete;

    nanoseconds now() override { return clock_(); }

    bool waitUntil(nanoseconds deadline) override {
        // How long to wait is measured once, at the start: a clock that stepped back during the
        // wait would otherwise stretch it by the whole step. CLOCK_MONOTONIC never steps, but a
        // faked or broken one can, and a wait must stay within what the caller asked for.
        std::optional<nanoseconds> left;
        if (deadline != forever) {
            left = std::max(deadline - now(), nanoseconds{0});
        }
        for (;;) {
            timespec timeout{};
            const timespec* limit = nullptr;
            if (left) {
                // ppoll takes a relative timeout, which the kernel turns straight back into an
                // absolute CLOCK_MONOTONIC expiry (delayed by at most the timer slack). The
                // schedule itself is absolute, so nothing drifts.
                timeout = toTimespec(*left);
                limit = &timeout;
            }
            pollfd signal{signalDescriptor_, POLLIN, 0};
            const int ready = ppoll(&signal, signalDescriptor_ >= 0 ? 1 : 0, limit, nullptr);
            if (ready > 0) {
                signalfd_siginfo info{};
                [[maybe_unused]] const auto got = read(signalDescriptor_, &info, sizeof info);
                return true;
            }
            if (ready == 0) {
                return false;  // the time asked for has passed, whatever the clock says now
            }
            if (errno != EINTR) {
                // ppoll only fails for resource shortage here; sleep through instead of spinning.
                if (!left) {
                    pause();
                    continue;
                }
                const timespec rest = toTimespec(*left);
                nanosleep(&rest, nullptr);
                return false;
            }
            if (left) {
                // Interrupted: what remains by the clock, but never more than before.
                left = std::min(*left, std::max(deadline - now(), nanoseconds{0}));
                if (*left == nanoseconds{0}) {
                    return false;
                }
            }
        }
    }

    void setTimerSlack(nanoseconds slack) override {
        // A slack of 0 restores the thread's default slack (50 µs), the closest Linux has to
        // "no tolerance".
        // Compared as durations: the count's type is long in libstdc++ and long long in libc++.
        prctl(PR_SET_TIMERSLACK,
              static_cast<unsigned long>(std::max(slack, nanoseconds{0}).count()), 0, 0, 0);
    }

private:
    std::function<nanoseconds()> clock_;
    int signalDescriptor_ = -1;
};

}  // namespace

std::filesystem::path executablePath() {
    return platform::executablePath().value_or(std::filesystem::path{});
}

std::unique_ptr<RunLoopSystem> makeSystemRunLoop(std::function<nanoseconds()> clock) {
    return std::make_unique<LinuxRunLoopSystem>(clock ? std::move(clock) : monotonicNow);
}

void Timer::setTolerance(nanoseconds tolerance) {
    tolerance_ = std::max(tolerance, nanoseconds{0});
}

Application::Application(std::unique_ptr<RunLoopSystem> system) : system_(std::move(system)) {}

Application& Application::shared() {
    static Application application(makeSystemRunLoop());
    return application;
}

std::shared_ptr<Timer> Application::scheduledTimer(nanoseconds interval,
                                                   std::function<void()> block) {
    const nanoseconds period = std::max(interval, Timer::shortestInterval);
    auto timer = std::make_shared<Timer>(period, system_->now() + period, std::move(block));
    timers_.push_back(timer);
    return timer;
}

void Application::prohibitActivation() {}

void Application::applyTimerSlack() {
    if (timers_.empty()) {
        return;
    }
    // One slack serves every timer of the thread, so the strictest tolerance wins.
    nanoseconds slack = nanoseconds::max();
    for (const auto& timer : timers_) {
        slack = std::min(slack, timer->tolerance());
    }
    if (slack != appliedSlack_) {
        system_->setTimerSlack(slack);
        appliedSlack_ = slack;
    }
}

void Application::run() {
    for (;;) {
        applyTimerSlack();
        nanoseconds deadline = RunLoopSystem::forever;
        const nanoseconds start = system_->now();
        for (const auto& timer : timers_) {
            // A fire date more than one interval ahead means the clock went back since it was
            // set. CLOCK_MONOTONIC never does, but a clock that did would otherwise hold the
            // timer back for as long as it stepped: start the grid again from now instead.
            if (timer->fireDate_ - start > timer->interval_) {
                timer->fireDate_ = start + timer->interval_;
            }
            deadline = std::min(deadline, timer->fireDate_);
        }
        if (system_->waitUntil(deadline)) {
            return;
        }
        // A block may schedule further timers; they first fire on a later pass. The wait for
        // `deadline` is over even when the clock went back during it and reads earlier now.
        const auto due = timers_;
        for (const auto& timer : due) {
            if (timer->fireDate_ > std::max(deadline, system_->now())) {
                continue;
            }
            timer->block_();
            // Rescheduled after the call, from the schedule rather than from the time it ran:
            // the next fire date on the timer's grid that still lies in the future. After a
            // step back of the clock, simply the next one (the check above the wait brings it
            // within an interval of the clock again).
            const nanoseconds now = system_->now();
            if (now >= timer->fireDate_) {
                timer->fireDate_ +=
                    ((now - timer->fireDate_) / timer->interval_ + 1) * timer->interval_;
            } else {
                timer->fireDate_ += timer->interval_;
            }
        }
    }
}

}  // namespace orrelin::sensors
