// One thread for the whole run, sharing with the monitor a block that outlives both (the sampler,
// the snapshot, the request and the pipe that says a snapshot is there). The thread waits on a
// condition variable between samples, so a frame costs one wake-up and one byte on the pipe
// instead of a thread's creation and end (a stack mapped and given back, signal masks, robust
// lists: nine system calls). At the end the thread is told to stop: an idle one is joined, so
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

struct SamplingThread::Shared {
    Shared(SystemSampler::Duration interval, SensorSource source)
        : sampler(interval, std::move(source)) {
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
        const char byte = 's';
        while (write(ready[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

    // The thread's life: a sample for each request, until told to stop.
    void serve() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return requested || stopping; });
            if (stopping) {
                return;
            }
            requested = false;
            lock.unlock();
            sample();
            lock.lock();
        }
    }

    SystemSampler sampler;  // used by one sample at a time
    int ready[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable wake;
    bool requested = false;  // under `mutex`
    bool stopping = false;   // under `mutex`
    std::optional<SystemSnapshot> snapshot;  // under `mutex`
};

SamplingThread::SamplingThread(SystemSampler::Duration volumeRefreshInterval, SensorSource source)
    : shared_(std::make_shared<Shared>(volumeRefreshInterval, std::move(source))) {}

void SamplingThread::setProcesses(std::size_t count, SystemSampler::Duration refreshInterval) {
    shared_->sampler.setProcesses(count, refreshInterval);
}

SamplingThread::~SamplingThread() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_one();
    if (underWay_) {
        // It keeps the shared block, and ends once the sample under way comes back (if ever).
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SamplingThread::start() {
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
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->requested = true;
    }
    shared_->wake.notify_one();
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
