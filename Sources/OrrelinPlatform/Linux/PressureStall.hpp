// The pressure stall figures of Linux: /proc/pressure/cpu, memory and io (ProcPressure.hpp) as
// the platform's figures.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "OrrelinPlatform/PressureStall.hpp"

namespace orrelin::platform {

// The figures of <root>/proc/pressure/*, each file kept open and re-read in place.
class LinuxPressureStall : public PressureStall {
public:
    explicit LinuxPressureStall(const std::filesystem::path& root = "/");

    [[nodiscard]] std::optional<StallLines> read(StallResource resource) override;

private:
    std::array<KernelFile, 3> files_;  // in StallResource's order
};

}  // namespace orrelin::platform
