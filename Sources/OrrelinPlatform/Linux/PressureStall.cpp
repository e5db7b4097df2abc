// /proc/pressure/cpu, memory and io as the platform's pressure stall figures.
// Facts: docs/platform/linux.md#pressure.
#include "OrrelinPlatform/Linux/PressureStall.hpp"

#include <memory>
#include <string_view>

#include "OrrelinPlatform/Linux/ProcPressure.hpp"
#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {

// Three kernel files are set up once and read again on each request. The resource's numeric value
// selects the file, so the list here must stay in StallResource's order: cpu, memory, io.
LinuxPressureStall::LinuxPressureStall(const std::filesystem::path& root)
    : files_{KernelFile(root / "proc/pressure/cpu", 256),
             KernelFile(root / "proc/pressure/memory", 256),
             KernelFile(root / "proc/pressure/io", 256)} {}

std::optional<StallLines> LinuxPressureStall::read(StallResource resource) {
    const std::optional<std::string_view> text =
        files_[static_cast<std::size_t>(resource)].readWhole();
    // No text and text without a usable line both give an absent result.
    return text ? detail::parsePressure(*text) : std::nullopt;
}

std::shared_ptr<PressureStall> machinePressureStall() {
    return std::make_shared<LinuxPressureStall>(systemRoot());
}

}  // namespace orrelin::platform
