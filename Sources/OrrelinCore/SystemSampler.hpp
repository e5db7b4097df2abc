// The library's entry point for a monitor application: one object that owns a sampler of each
// kind and assembles one SystemSnapshot per call.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OrrelinCore/Platform/Clock.hpp"
#include "OrrelinCore/Samplers/BatterySampler.hpp"
#include "OrrelinCore/Samplers/CPUSampler.hpp"
#include "OrrelinCore/Samplers/DiskSampler.hpp"
#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/MemorySampler.hpp"
#include "OrrelinCore/Samplers/NetworkSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"

namespace orrelin {

namespace platform {
class HostStatistics;
class InterfaceAddresses;
class KernelValues;
class MountedVolumes;
class PowerSources;
class ProcessInfo;
}  // namespace platform

class SystemSampler {
public:
    using Duration = std::chrono::duration<double>;

    // The platform sources a sampler reads. Every one left null is this machine's own.
    struct Platform {
        std::shared_ptr<platform::HostStatistics> host;
        std::shared_ptr<platform::ProcessInfo> process;
        std::shared_ptr<platform::KernelValues> kernel;
        std::shared_ptr<platform::PowerSources> powerSources;
        std::shared_ptr<platform::InterfaceAddresses> interfaces;
        std::shared_ptr<platform::MountedVolumes> volumes;
        std::shared_ptr<platform::Clock> clock;
    };

    // A sampler of this machine that lists the volumes at most once per `volumeRefreshInterval`
    // and takes temperatures and fans from `sensorSource`. Reads nothing yet.
    SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource);
    SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource, Platform platform);
    SystemSampler(const SystemSampler&) = delete;
    SystemSampler& operator=(const SystemSampler&) = delete;

    // One complete snapshot. CPU and network figures cover the time since the previous call
    // (absent on the first). The volume list is refreshed on the first call and whenever at
    // least the refresh interval has passed on the continuous clock, else reused. With a feed
    // source the feed file is read once per call and the SMC never opened. Calls from several
    // threads run one after the other. Never throws.
    [[nodiscard]] SystemSnapshot sample();

private:
    // Builds the samplers from a platform whose every source is set.
    SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource, Platform platform,
                  std::nullptr_t);

    struct SensorData {
        std::optional<Temperatures> temperatures;
        std::optional<Fans> fans;
        SensorAvailability availability;
    };
    [[nodiscard]] SensorData sampleSensors();

    std::mutex mutex_;  // serialises sample(): every field below is used only under it
    CPUSampler cpu_;
    MemorySampler memory_;
    DiskSampler disk_;
    NetworkSampler network_;
    BatterySampler battery_;
    TemperatureSampler temperature_;
    FanSampler fan_;
    const SensorSource sensorSource_;
    const Duration volumeRefreshInterval_;
    std::shared_ptr<platform::Clock> clock_;
    std::optional<platform::ContinuousClock::time_point> lastVolumeSample_;
    std::vector<VolumeUsage> volumes_;
};

}  // namespace orrelin
