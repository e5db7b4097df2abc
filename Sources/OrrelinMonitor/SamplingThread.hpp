// The monitor's samples, taken on a thread of their own. A sample can take its time: a volume
// whose server is gone costs a deadline, a slow driver its listing. The main thread meanwhile
// waits on the schedule's pipe, so SIGINT, SIGTERM, `q` and a resize are answered at once even in
// the middle of a sample: an interrupt leaves through the ordinary path (writers finished,
// terminal restored) without waiting for the sample, which is abandoned.
#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"

namespace orrelin::monitor {

class SamplingThread {
public:
    // One SystemSampler for the whole run, reading nothing yet; the thread starts with the first
    // sample and takes every later one.
    SamplingThread(SystemSampler::Duration volumeRefreshInterval, SensorSource source);
    // Abandons a sample under way: the thread is detached, keeps what it needs and ends when the
    // sample comes back. An idle thread is stopped and joined.
    ~SamplingThread();
    SamplingThread(const SamplingThread&) = delete;
    SamplingThread& operator=(const SamplingThread&) = delete;

    // Every later snapshot carries the top `count` processes (SystemSampler::setProcesses).
    // Call only when no sample is under way.
    void setProcesses(std::size_t count, SystemSampler::Duration refreshInterval);

    // Begins one sample. When no thread (or no pipe) can be had, the sample is taken here and now
    // instead, and is ready when this returns. Call only when no sample is under way.
    void start();

    // Readable from when the sample begun by start() is done until take().
    [[nodiscard]] int readyDescriptor() const;

    // The snapshot of the finished sample; call once readyDescriptor() is readable.
    [[nodiscard]] SystemSnapshot take();

    // A sample was begun and not taken: its thread may still be running.
    [[nodiscard]] bool underWay() const { return underWay_; }

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;  // the sampling thread, once the first sample started it
    bool underWay_ = false;
};

}  // namespace orrelin::monitor
