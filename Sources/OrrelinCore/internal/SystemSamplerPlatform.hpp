// The platform sources behind a SystemSampler, for tests that build one on fakes instead of this
// machine. Not installed: it names the platform layer's interfaces, which are no part of the
// library's public surface.
#pragma once

#include <memory>

#include "OrrelinCore/SystemSampler.hpp"

namespace orrelin {

namespace platform {
class BlockStorage;
class Clock;
class HostStatistics;
class InterfaceAddresses;
class KernelValues;
class LoadAverages;
class MountedVolumes;
class PowerSources;
class PressureStall;
class ProcessInfo;
class ProcessTable;
}  // namespace platform

// The platform sources a sampler reads. Every one left null is this machine's own.
struct SystemSampler::Platform {
    std::shared_ptr<platform::HostStatistics> host;
    std::shared_ptr<platform::ProcessInfo> process;
    std::shared_ptr<platform::KernelValues> kernel;
    std::shared_ptr<platform::PowerSources> powerSources;
    std::shared_ptr<platform::InterfaceAddresses> interfaces;
    std::shared_ptr<platform::MountedVolumes> volumes;
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::BlockStorage> blockStorage;
    std::shared_ptr<platform::LoadAverages> loadAverages;
    std::shared_ptr<platform::PressureStall> pressureStall;
    std::shared_ptr<platform::ProcessTable> processTable;
};

}  // namespace orrelin
