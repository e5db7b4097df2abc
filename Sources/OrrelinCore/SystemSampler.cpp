#include "OrrelinCore/SystemSampler.hpp"

#include <cmath>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/Samplers/BatterySampler.hpp"
#include "OrrelinCore/Samplers/CPUSampler.hpp"
#include "OrrelinCore/Samplers/DiskIOSampler.hpp"
#include "OrrelinCore/Samplers/DiskSampler.hpp"
#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/LoadAverageSampler.hpp"
#include "OrrelinCore/Samplers/MemorySampler.hpp"
#include "OrrelinCore/Samplers/NetworkSampler.hpp"
#include "OrrelinCore/Samplers/PressureSampler.hpp"
#include "OrrelinCore/Samplers/ProcessSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinCore/internal/SystemSamplerPlatform.hpp"
#include "OrrelinPlatform/BlockStorage.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/InterfaceAddresses.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/LoadAverages.hpp"
#include "OrrelinPlatform/MountedVolumes.hpp"
#include "OrrelinPlatform/PowerSources.hpp"
#include "OrrelinPlatform/PressureStall.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"
#include "OrrelinPlatform/ProcessTable.hpp"

namespace orrelin {

// The platform hands up its wall-clock time in the library's own Date, so a snapshot's timestamp
// and a feed's age need no conversion; this keeps the two from drifting apart.
static_assert(std::is_same_v<platform::WallClockTime, Date>,
              "the platform's wall-clock time is the library's Date");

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
    platform.blockStorage =
        orMachine(std::move(platform.blockStorage), platform::machineBlockStorage);
    platform.loadAverages =
        orMachine(std::move(platform.loadAverages), platform::machineLoadAverages);
    platform.pressureStall =
        orMachine(std::move(platform.pressureStall), platform::machinePressureStall);
    platform.processTable =
        orMachine(std::move(platform.processTable), platform::machineProcessTable);
    return platform;
}

}  // namespace

// The samplers and what sample() remembers between calls. It stays at one address for the
// sampler's life, so moving a SystemSampler moves only the pointer to it.
class SystemSampler::Impl {
public:
    // Builds the samplers from a platform whose every source is set.
    Impl(Duration volumeRefreshInterval, SensorSource sensorSource, const Platform& platform)
        : cpu_(platform.host),
          memory_(platform.host, platform.process, platform.kernel),
          disk_(platform.volumes),
          network_(platform.interfaces, platform.clock),
          battery_(platform.powerSources),
          diskIO_(platform.blockStorage, platform.clock),
          load_(platform.loadAverages),
          pressure_(platform.pressureStall, platform.kernel),
          processCounts_(platform.processTable, platform.host),
          processTable_(platform.processTable),
          sensorSource_(std::move(sensorSource)),
          volumeRefreshInterval_(volumeRefreshInterval),
          clock_(platform.clock) {}

    [[nodiscard]] SystemSnapshot sample();
    void setProcesses(std::size_t count, Duration refreshInterval);

private:
    void sampleProcesses(platform::ContinuousClock::time_point now);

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
    DiskIOSampler diskIO_;
    LoadAverageSampler load_;
    PressureSampler pressure_;
    ProcessCountSampler processCounts_;
    std::shared_ptr<platform::ProcessTable> processTable_;
    std::unique_ptr<ProcessSampler> processSampler_;  // null while no processes are asked for
    Duration processRefreshInterval_{0};
    std::optional<platform::ContinuousClock::time_point> lastProcessSample_;
    std::optional<Processes> processes_;
    const SensorSource sensorSource_;
    const Duration volumeRefreshInterval_;
    std::shared_ptr<platform::Clock> clock_;
    std::optional<platform::ContinuousClock::time_point> lastVolumeSample_;
    std::vector<VolumeUsage> volumes_;
    std::vector<std::string> unansweredVolumes_;
};

SystemSampler::SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource)
    : SystemSampler(volumeRefreshInterval, std::move(sensorSource), Platform{}) {}

SystemSampler::SystemSampler(Duration volumeRefreshInterval, SensorSource sensorSource,
                             Platform platform)
    : impl_(std::make_unique<Impl>(volumeRefreshInterval, std::move(sensorSource),
                                   completed(std::move(platform)))) {}

SystemSampler::SystemSampler(SystemSampler&& other) noexcept = default;
SystemSampler& SystemSampler::operator=(SystemSampler&& other) noexcept = default;
SystemSampler::~SystemSampler() = default;

SystemSnapshot SystemSampler::sample() {
    return impl_->sample();
}

void SystemSampler::setProcesses(std::size_t count, Duration refreshInterval) {
    impl_->setProcesses(count, refreshInterval);
}

void SystemSampler::Impl::setProcesses(std::size_t count, Duration refreshInterval) {
    const std::lock_guard lock(mutex_);
    processSampler_ =
        count == 0 ? nullptr : std::make_unique<ProcessSampler>(count, processTable_, clock_);
    processRefreshInterval_ = refreshInterval;
    lastProcessSample_.reset();
    processes_.reset();
}

// Until a first list exists every call samples (the first only primes the CPU times); after
// that, once per refresh interval.
void SystemSampler::Impl::sampleProcesses(platform::ContinuousClock::time_point now) {
    if (!processSampler_) {
        return;
    }
    if (processes_ && lastProcessSample_ && now - *lastProcessSample_ < processRefreshInterval_) {
        return;
    }
    auto processes = processSampler_->sample();
    lastProcessSample_ = now;
    if (processes || processes_) {
        processes_ = std::move(processes);
    }
}

SystemSnapshot SystemSampler::Impl::sample() {
    const std::lock_guard lock(mutex_);

    // The refresh is judged on the clock that counts sleep, from the instant taken before the
    // enumeration, so a slow enumeration does not push the next one later.
    const auto now = clock_->continuousNow();
    if (!lastVolumeSample_ || now - *lastVolumeSample_ >= volumeRefreshInterval_) {
        DiskSampler::Refresh refreshed = disk_.refresh();
        volumes_ = std::move(refreshed.volumes);
        unansweredVolumes_ = std::move(refreshed.unanswered);
        lastVolumeSample_ = now;
    }

    SensorData sensors = sampleSensors();
    auto cpu = cpu_.sample();
    auto memory = memory_.sample();
    auto network = network_.sample();
    auto battery = battery_.sample();
    auto disks = diskIO_.sample();
    const auto load = load_.sample();
    auto pressure = pressure_.sample();
    const auto processCounts = processCounts_.sample();
    sampleProcesses(now);
    const double uptime = clock_->systemUptime();
    const Date timestamp = clock_->now();
    SystemSnapshot snapshot(std::move(cpu), memory, volumes_, std::move(network),
                            std::move(battery), std::move(sensors.temperatures),
                            std::move(sensors.fans), std::move(sensors.availability), uptime,
                            timestamp);
    snapshot.disks = std::move(disks);
    snapshot.load = load;
    snapshot.pressure = std::move(pressure);
    snapshot.processCounts = processCounts;
    snapshot.processes = processes_;
    // Where only a list counts the processes (Linux), the latest list's count.
    if (processes_ && processes_->counts.processes) {
        if (!snapshot.processCounts) {
            snapshot.processCounts = ProcessCounts{};
        }
        if (!snapshot.processCounts->processes) {
            snapshot.processCounts->processes = processes_->counts.processes;
        }
    }
    snapshot.unansweredVolumes = unansweredVolumes_;
    return snapshot;
}

namespace {

// The feed's fans as the fan sampler would have reported them: a reading whose speed is not
// plausible (isPlausibleSpeed) is left out and such a rated limit is absent, so that a snapshot
// never holds a speed no fan turns at, whichever way it came.
std::optional<Fans> plausibleFans(std::optional<Fans> fans) {
    if (!fans) {
        return fans;
    }
    std::erase_if(fans->readings,
                  [](const FanReading& reading) { return !isPlausibleSpeed(reading.rpm); });
    for (FanReading& reading : fans->readings) {
        reading.minimumRPM = plausibleSpeed(reading.minimumRPM);
        reading.maximumRPM = plausibleSpeed(reading.maximumRPM);
    }
    return fans;
}

// The feed's temperatures as the temperature sampler would have reported them: a reading outside
// the plausible window (isPlausibleTemperature) is left out.
std::optional<Temperatures> plausibleTemperatures(std::optional<Temperatures> temperatures) {
    if (temperatures) {
        std::erase_if(temperatures->readings, [](const TemperatureReading& reading) {
            return !isPlausibleTemperature(reading.celsius);
        });
    }
    return temperatures;
}

}  // namespace

SystemSampler::Impl::SensorData SystemSampler::Impl::sampleSensors() {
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
    return {plausibleTemperatures(std::move(feed->temperatures)),
            plausibleFans(std::move(feed->fans)),
            SensorAvailability::helper(std::move(feed->helperVersion))};
}

}  // namespace orrelin
