// Stand-ins for the services that only Foundation offers on macOS (the Darwin .mm files): the
// simulation cannot run Objective-C, so these answer from the script, or plainly, so that the
// portable code that names them links. They show nothing about Foundation itself.
#include <chrono>

#include "OrrelinCore/Date.hpp"
#include "OrrelinPlatform/AppGroupContainer.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "OrrelinPlatform/MountedVolumes.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"
#include "Simulation/SimulatedMac.hpp"

namespace orrelin::platform {
namespace {

using darwin_simulation::machine;

// Nothing is kept in the object: a call reads machine().foundation at that moment, so a script
// changed after the object was made still takes effect.
class ScriptedProcessInfo final : public ProcessInfo {
public:
    std::uint64_t physicalMemory() override { return machine().foundation.physicalMemory; }
    std::int64_t processorCount() override { return machine().foundation.processorCount; }
    std::string operatingSystemVersionString() override {
        return machine().foundation.operatingSystemVersion;
    }
};

class SteadyClock final : public Clock {
public:
    // Real time, not scripted. The count starts at the steady clock's own epoch, so the difference
    // between two readings means something but a single reading is no date.
    ContinuousClock::time_point continuousNow() override {
        return ContinuousClock::time_point(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch()));
    }
    // Reads the same clock as continuousNow, so the two advance together, here as fractional
    // seconds: 1500 ms gives 1.5.
    double systemUptime() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    Date now() override { return currentDate(); }
};

class NoVolumes final : public MountedVolumes {
public:
    using MountedVolumes::mountedVolumes;

    // An empty list rather than nullopt, so the caller sees a listing that worked and found
    // nothing.
    std::optional<std::vector<MountedVolume>> mountedVolumes(VolumeKeys) override {
        return std::vector<MountedVolume>{};
    }
    std::optional<VolumeResourceValues> resourceValues(const MountedVolume&, VolumeKeys) override {
        return std::nullopt;
    }
};

}  // namespace

std::shared_ptr<ProcessInfo> machineProcessInfo() {
    return std::make_shared<ScriptedProcessInfo>();
}

std::shared_ptr<Clock> machineClock() {
    return std::make_shared<SteadyClock>();
}

std::shared_ptr<MountedVolumes> machineMountedVolumes() {
    return std::make_shared<NoVolumes>();
}

// Compares character by character with no regard to locale or to numbers: "file10" sorts before
// "file2" because '1' is less than '2'. Comparing the int result with 0 turns its sign into an
// ordering.
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    return a.compare(b) <=> 0;
}

// Whatever the group, there is no container, so callers take their path for a missing one.
std::optional<std::filesystem::path> appGroupContainer(std::string_view) {
    return std::nullopt;
}

}  // namespace orrelin::platform
