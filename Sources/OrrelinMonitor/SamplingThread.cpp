// One thread per sample, sharing with the monitor a block that outlives both (the sampler, the
// snapshot and the pipe that says it is there). A finished sample's thread is joined before the
// next one starts and at the end, so nothing of it runs on while the process exits; only a sample
// abandoned under way is detached (and the process then ends without its exit-time destructors).
// A thread per sample costs tens of microseconds against frames at least 0.1 s apart, and no
// thread idles between them.
#include "OrrelinMonitor/SamplingThread.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

    SystemSampler sampler;  // used by one sample's thread at a time
    int ready[2] = {-1, -1};
    std::mutex mutex;
    std::optional<SystemSnapshot> snapshot;
};

SamplingThread::SamplingThread(SystemSampler::Duration volumeRefreshInterval, SensorSource source)
    : shared_(std::make_shared<Shared>(volumeRefreshInterval, std::move(source))) {}

void SamplingThread::setProcesses(std::size_t count, SystemSampler::Duration refreshInterval) {
    shared_->sampler.setProcesses(count, refreshInterval);
}

SamplingThread::~SamplingThread() {
    if (thread_.joinable()) {
        if (underWay_) {
            thread_.detach();
        } else {
            thread_.join();  // done already, but for the last steps of its thread
        }
    }
}

void SamplingThread::start() {
    if (thread_.joinable()) {
        thread_.join();
    }
    underWay_ = true;
    if (shared_->ready[0] >= 0) {
        try {
            thread_ = std::thread([shared = shared_] { shared->sample(); });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: sampled here instead, deaf to interrupts meanwhile.
        }
    }
    shared_->sample();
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
