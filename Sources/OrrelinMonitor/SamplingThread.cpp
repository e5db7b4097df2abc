// One thread for the whole run, sharing with the monitor a block that outlives both (the sampler,
// the snapshot, the request and the pipe that says a snapshot is there). The thread keeps the
// time of each sample itself: a request names when its sample is due, and the thread sleeps on a
// condition variable until then. Between samples it sleeps until the time the next request is
// likely to name (the last one's time and the pace), and a request that names that time or later
// is left for it to find when it wakes: a frame on time then costs two wake-ups, the thread's at
// its time and the monitor's at the byte on the pipe, rather than one more for a notification.
// Only a request for an earlier time, or one that finds the thread asleep with no time of its
// own, wakes it at once. At the end the thread is told to stop: a waiting one is joined, so
// nothing of it runs on while the process exits; one with a sample under way is detached and ends
// when that sample comes back (the process ends meanwhile without its exit-time destructors).
#include "OrrelinMonitor/SamplingThread.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace orrelin::monitor {

namespace {
using Clock = SamplingThread::Clock;
constexpr Clock::time_point never = Clock::time_point::max();
constexpr Clock::time_point awake = Clock::time_point::min();
}  // namespace

struct SamplingThread::Shared {
    Shared(SystemSampler::Duration interval, SensorSource source, Clock::duration pace)
        : sampler(interval, std::move(source)), pace(pace) {
        if (pipe(ready) == 0) {
            for (const int descriptor : ready) {
                fcntl(descriptor, F_SETFD, FD_CLOEXEC);
                fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
            }
        } else {
            ready[0] = ready[1] = -1;
        }
    }
    ~Shared() {
        for (const int descriptor : ready) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    // Takes one sample and says so on the pipe.
    void sample() {
        SystemSnapshot taken = sampler.sample();
        {
            const std::lock_guard lock(mutex);
            snapshot = std::move(taken);
        }
        announce();
    }

    void announce() const {
        const char byte = 's';
        while (write(ready[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

    // Asks for a sample at `when`; the thread is woken only when it would otherwise sleep past it.
    void request(Clock::time_point when) {
        bool early = false;
        {
            const std::lock_guard lock(mutex);
            requested = when;
            early = when < sleepsUntil;
        }
        if (early) {
            wake.notify_one();
        }
    }

    // Sleeps (under `lock`) until a request's time has come or the thread is told to stop.
    void awaitDue(std::unique_lock<std::mutex>& lock) {
        while (!stopping && !(requested && *requested <= Clock::now())) {
            sleepsUntil = requested ? *requested : expected;
            if (sleepsUntil == never) {
                wake.wait(lock);
            } else if (wake.wait_until(lock, sleepsUntil) == std::cv_status::timeout &&
                       !requested) {
                expected = never;  // the guess was wrong: sleep until asked
            }
        }
        sleepsUntil = awake;
    }

    // The thread's life: a sample for each request, at its time, until told to stop.
    void serve() {
        std::unique_lock lock(mutex);
        for (;;) {
            awaitDue(lock);
            if (stopping) {
                return;
            }
            const Clock::time_point when = *requested;
            requested.reset();
            busy = true;
            lock.unlock();
            SystemSnapshot taken = sampler.sample();
            lock.lock();
            busy = false;
            snapshot = std::move(taken);
            const Clock::time_point next = when + pace;
            expected = pace > Clock::duration::zero() && next > Clock::now() ? next : never;
            lock.unlock();
            announce();
            lock.lock();
        }
    }

    SystemSampler sampler;  // used by one sample at a time
    const Clock::duration pace;
    int ready[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Clock::time_point> requested;  // under `mutex`
    Clock::time_point expected = never;          // under `mutex`: the next request's likely time
    Clock::time_point sleepsUntil = never;       // under `mutex`: `awake` while not asleep
    bool busy = false;                           // under `mutex`: a sample is under way
    bool stopping = false;                       // under `mutex`
    std::optional<SystemSnapshot> snapshot;      // under `mutex`
};

SamplingThread::SamplingThread(SystemSampler::Duration volumeRefreshInterval, SensorSource source,
                               Clock::duration pace)
    : shared_(std::make_shared<Shared>(volumeRefreshInterval, std::move(source), pace)) {}

void SamplingThread::setProcesses(std::size_t count, SystemSampler::Duration refreshInterval) {
    shared_->sampler.setProcesses(count, refreshInterval);
}

SamplingThread::~SamplingThread() {
    static_cast<void>(stop());
}

bool SamplingThread::stop() {
    if (!thread_.joinable()) {
        return false;
    }
    bool sampling = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        sampling = shared_->busy;
    }
    shared_->wake.notify_one();
    if (sampling) {
        // It keeps the shared block, and ends once the sample under way comes back (if ever).
        thread_.detach();
    } else {
        thread_.join();
    }
    return sampling;
}

void SamplingThread::start(Clock::time_point when) {
    underWay_ = true;
    if (!thread_.joinable() && shared_->ready[0] >= 0) {
        try {
            thread_ = std::thread([shared = shared_] { shared->serve(); });
        } catch (const std::system_error&) {
            // No thread to be had: sampled below instead, deaf to interrupts meanwhile.
        }
    }
    if (!thread_.joinable()) {
        shared_->sample();
        return;
    }
    shared_->request(when);
}

int SamplingThread::readyDescriptor() const {
    return shared_->ready[0];
}

SystemSnapshot SamplingThread::take() {
    char byte = 0;
    while (read(shared_->ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    underWay_ = false;
    const std::lock_guard lock(shared_->mutex);
    SystemSnapshot snapshot = std::move(*shared_->snapshot);
    shared_->snapshot.reset();
    return snapshot;
}

}  // namespace orrelin::monitor
