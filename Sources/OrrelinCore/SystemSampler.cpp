#include "OrrelinCore/SystemSampler.hpp"

#include <utility>

#include "OrrelinCore/Platform/HostStatistics.hpp"
#include "OrrelinCore/Platform/InterfaceAddresses.hpp"
#include "OrrelinCore/Platform/KernelValues.hpp"
#include "OrrelinCore/Platform/MountedVolumes.hpp"
#include "OrrelinCore/Platform/PowerSources.hpp"
#include "OrrelinCore/Platform/ProcessInfo.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"

namespace orrelin {
namespace {

template <class Source>
std::shared_ptr<Source> orMachine(std::shared_ptr<Source> given,
                                  std::shared_ptr<Source> (*machine)()) {
    return given ? std::move(given) : machine();
}

// Fills every source the caller left out with this machine's own; the host statistics are
// shared by the CPU and memory samplers, so that both read through the same open files.
SystemSampler::Platform completed(SystemSampler::Platform platform) {
    platform.host = orMachine(std::move(platform.host), platform::machineHostStatistics);
    platform.process = orMachine(std::move(platform.process), platform::machineProcessInfo);
    platform.kernel = orMachine(std::move(platform.kernel), platform::machineKernelValues);
    platform.powerSources =
        orMachine(std::move(platform.powerSources), platform::machinePowerSources);
    platform.interfaces =
        orMachine(std::move(platform.interfaces), platform::machineInterfaceAddresses);
    platform.volumes = orMachine(std::move(platform.volumes), platform::machineMountedVolumes);
    platform.clock = orMachine(std::move(platform.clock), platform::machineClock);
    return platform;
}

}  // namespace

SystemSampler::SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource)
    : SystemSampler(volumeRefreshInterval, std::move(sensorSource), Platform{}) {}

SystemSampler::SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource,
                             Platform platform)
    : SystemSampler(volumeRefreshInterval, std::move(sensorSource), completed(std::move(platform)),
                    nullptr) {}

SystemSampler::SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource,
                             Platform platform, std::nullptr_t)
    : cpu_(platform.host),
      memory_(platform.host, platform.process, platform.kernel),
      disk_(platform.volumes),
      network_(platform.interfaces, platform.clock),
      battery_(platform.powerSources),
      sensorSource_(std::move(sensorSource)),
      volumeRefreshInterval_(volumeRefreshInterval),
      clock_(platform.clock) {}

SystemSnapshot SystemSampler::sample() {
    const std::lock_guard lock(mutex_);

    // The refresh is judged on the clock that counts sleep, from the instant taken before the
    // enumeration, so a slow enumeration does not push the next one later.
    const auto now = clock_->continuousNow();
    if (!lastVolumeSample_ || now - *lastVolumeSample_ >= volumeRefreshInterval_) {
        volumes_ = disk_.sample();
        lastVolumeSample_ = now;
    }

    SensorData sensors = sampleSensors();
    auto cpu = cpu_.sample();
    auto memory = memory_.sample();
    auto network = network_.sample();
    auto battery = battery_.sample();
    const double uptime = clock_->systemUptime();
    const Date timestamp = clock_->now();
    return SystemSnapshot(std::move(cpu), memory, volumes_, network, std::move(battery),
                          std::move(sensors.temperatures), std::move(sensors.fans),
                          std::move(sensors.availability), uptime, timestamp);
}

SystemSampler::SensorData SystemSampler::sampleSensors() {
    const auto feedPath = sensorSource_.feedPath();
    if (!feedPath) {
        auto temperatures = temperature_.sample();
        auto fans = fan_.sample();
        return {std::move(temperatures), std::move(fans), SensorAvailability::direct()};
    }
    auto feed = SensorFeedStore::read(*feedPath);
    if (!feed) {
        return {std::nullopt, std::nullopt, SensorAvailability::helperMissing()};
    }
    if (!SensorFeedStore::isFresh(*feed, clock_->now())) {
        return {std::nullopt, std::nullopt, SensorAvailability::helperStale(feed->timestamp)};
    }
    return {std::move(feed->temperatures), std::move(feed->fans),
            SensorAvailability::helper(std::move(feed->helperVersion))};
}

}  // namespace orrelin
