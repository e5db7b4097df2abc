// What the platform's process information object tells about the machine the process runs on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orrelin::platform {

// Any thread, as far as the implementation keeps no state.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    // Installed physical memory in bytes.
    [[nodiscard]] virtual std::uint64_t physicalMemory() = 0;
    // The number of logical processors the system has configured.
    [[nodiscard]] virtual std::int64_t processorCount() = 0;
    // A human-readable operating-system version and build text.
    [[nodiscard]] virtual std::string operatingSystemVersionString() = 0;
};

[[nodiscard]] std::shared_ptr<ProcessInfo> machineProcessInfo();

}  // namespace orrelin::platform
