// Memory: the sampler that reads how the machine's physical memory is divided and how much swap
// is in use, as a MemoryUsage (the record, in a header of its own).
#pragma once

#include <memory>
#include <optional>

#include "OrrelinCore/Samplers/MemoryUsage.hpp"

namespace orrelin {

namespace platform {
class HostStatistics;
class KernelValues;
class ProcessInfo;
}  // namespace platform

// Reads the kernel's virtual-memory statistics, the installed memory and the swap usage on every
// call; keeps no figures between calls.
class MemorySampler {
public:
    // Reads this machine; touches nothing until the first sample().
    MemorySampler();
    // Reads the given sources (tests, other platforms).
    MemorySampler(std::shared_ptr<platform::HostStatistics> host,
                  std::shared_ptr<platform::ProcessInfo> process,
                  std::shared_ptr<platform::KernelValues> kernel);
    ~MemorySampler();
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

    // The current figures; absent when the virtual-memory statistics cannot be read. Swap that
    // cannot be read gives swapUsed and swapTotal 0 and leaves the rest. Never throws; one
    // caller at a time.
    [[nodiscard]] std::optional<MemoryUsage> sample() noexcept;

private:
    std::shared_ptr<platform::HostStatistics> host_;
    std::shared_ptr<platform::ProcessInfo> process_;
    std::shared_ptr<platform::KernelValues> kernel_;
};

}  // namespace orrelin
