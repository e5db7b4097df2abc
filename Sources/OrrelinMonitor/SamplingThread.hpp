// The monitor's samples, taken on a thread of their own. A sample can take its time: a volume
// whose server is gone costs a deadline, a slow driver its listing. The main thread meanwhile
// waits on the schedule's pipe, so SIGINT, SIGTERM, `q` and a resize are answered at once even in
// the middle of a sample: an interrupt leaves through the ordinary path (writers finished,
// terminal restored) without waiting for the sample, which is abandoned.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"

namespace orrelin::monitor {

class SamplingThread {
public:
    using Clock = std::chrono::steady_clock;

    // One SystemSampler for the whole run, reading nothing yet; the thread starts with the first
    // sample and takes every later one. `pace` is how far apart samples are usually asked for:
    // between samples the thread wakes by itself that long after the last one's time, so a
    // sample asked for on that time costs no wake-up beyond its own (zero: only when asked).
    SamplingThread(SystemSampler::Duration volumeRefreshInterval, SensorSource source,
                   Clock::duration pace = Clock::duration::zero());
    // stop(), when it has not been called.
    ~SamplingThread();
    SamplingThread(const SamplingThread&) = delete;
    SamplingThread& operator=(const SamplingThread&) = delete;

    // Every later snapshot carries the top `count` processes (SystemSampler::setProcesses).
    // Call only when no sample is under way.
    void setProcesses(std::size_t count, SystemSampler::Duration refreshInterval);

    // Begins one sample, taken at `when` (at once when that has passed). When no thread (or no
    // pipe) can be had, the sample is taken here and now instead, whatever `when` says, and is
    // ready when this returns. Call only when no sample is under way.
    void start(Clock::time_point when = {});

    // The samples are taken on the thread, each at its time: false when start() had to take the
    // last one itself (the caller then waits for the time before it calls start()).
    [[nodiscard]] bool keepsTime() const { return thread_.joinable(); }

    // Readable from when the sample begun by start() is done until take().
    [[nodiscard]] int readyDescriptor() const;

    // The snapshot of the finished sample; call once readyDescriptor() is readable.
    [[nodiscard]] SystemSnapshot take();

    // A sample was begun and not taken: it may still be waiting for its time or under way.
    [[nodiscard]] bool underWay() const { return underWay_; }

    // Ends the thread. One that waits (for a request or for a request's time) is joined, so
    // nothing of it runs on while the process exits; one in the middle of a sample is detached,
    // keeps what it needs and ends when the sample comes back. True in that second case: the
    // process must then end without the exit-time destructors the sample may still use.
    bool stop();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;  // the sampling thread, once the first sample started it
    bool underWay_ = false;
};

}  // namespace orrelin::monitor
