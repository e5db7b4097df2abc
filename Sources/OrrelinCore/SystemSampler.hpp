// The library's entry point for a monitor application: one object that owns a sampler of each
// kind and assembles one SystemSnapshot per call. Its samplers and the platform sources they
// read live behind it, so this header names nothing of the platform layer.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"

namespace orrelin {

class SystemSampler {
public:
    using Duration = std::chrono::duration<double>;

    // The platform sources the samplers read, for tests that stand fakes in for this machine.
    // Defined in "OrrelinCore/internal/SystemSamplerPlatform.hpp", which is not installed.
    struct Platform;

    // A sampler of this machine that lists the volumes at most once per `volumeRefreshInterval`
    // and takes temperatures and fans from `sensorSource`. Reads nothing yet.
    SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource);
    // The same, reading `platform`'s sources; every one left null is this machine's own.
    SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource, Platform platform);

    // Moving hands over the samplers with everything they remember (the previous counters, the
    // volume list and when it was read), so the next sample() through the new owner continues
    // where the old one left off. A moved-from sampler may only be destroyed or assigned to.
    // Neither may run while another thread is inside sample() of either sampler.
    SystemSampler(SystemSampler&& other) noexcept;
    SystemSampler& operator=(SystemSampler&& other) noexcept;
    SystemSampler(const SystemSampler&) = delete;
    SystemSampler& operator=(const SystemSampler&) = delete;
    ~SystemSampler();

    // One complete snapshot. CPU, network and disk throughput figures cover the time since the
    // previous call (absent on the first); the load averages are read afresh. The volume list is
    // refreshed on the first call and whenever at least the refresh interval has passed on the
    // continuous clock, else reused. With a feed source the feed file is read once per call and the
    // SMC never opened. Calls from several threads run one after the other. Never throws.
    [[nodiscard]] SystemSnapshot sample();

    // From now on every snapshot carries the top `count` processes by CPU and by memory (0, the
    // default, for none: the steady sample then reads no process), read afresh at most once per
    // `refreshInterval` on the continuous clock and reused in between. The first list comes from
    // the second sample() after this call, as CPU shares need two readings. May be called
    // between samples from any thread.
    void setProcesses(std::size_t count, Duration refreshInterval);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orrelin
