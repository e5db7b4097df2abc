// Facts: docs/platform/linux.md#pressure, docs/platform/macos.md#memory-pressure.
#include "OrrelinCore/Samplers/PressureSampler.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace orrelin {
namespace {

// The kernel's total is in microseconds and is stored in seconds, so 2500000 becomes 2.5; the
// averages pass through unchanged.
StallFigures stallFigures(const platform::StallLine& line) {
    return {line.avg10, line.avg60, line.avg300, static_cast<double>(line.totalMicroseconds) / 1e6};
}

// An absent result means the read gave no lines at all. Lines with neither kind still give a
// present, empty ResourceStall, which sample() counts as a figure.
std::optional<ResourceStall> resourceStall(platform::PressureStall& stalls,
                                           platform::StallResource resource) {
    const std::optional<platform::StallLines> lines = stalls.read(resource);
    if (!lines) {
        return std::nullopt;
    }
    ResourceStall stall;
    if (lines->some) {
        stall.some = stallFigures(*lines->some);
    }
    if (lines->full) {
        stall.full = stallFigures(*lines->full);
    }
    return stall;
}

// A sysctl integer (CTLTYPE_INT): exactly four bytes, or absent. The buffer has room for more,
// so a longer value shows itself by its size instead of being cut to four bytes.
std::optional<std::int32_t> kernelInteger(platform::KernelValues& kernel, const char* name) {
    std::array<char, 8> buffer{};
    std::size_t size = buffer.size();
    std::int32_t value = 0;
    // The call takes the buffer's room in `size` and leaves the value's length there: an
    // eight-byte value comes back as 8, not 4, and is refused.
    if (kernel.sysctlByName(name, buffer.data(), &size) != 0 || size != sizeof value) {
        return std::nullopt;
    }
    // Copied bytewise because a char array need not be aligned for an int32_t.
    std::memcpy(&value, buffer.data(), sizeof value);
    return value;
}

}  // namespace

PressureSampler::PressureSampler()
    : PressureSampler(platform::machinePressureStall(), platform::machineKernelValues()) {}

PressureSampler::PressureSampler(std::shared_ptr<platform::PressureStall> stalls,
                                 std::shared_ptr<platform::KernelValues> kernel)
    : stalls_(std::move(stalls)), kernel_(std::move(kernel)) {}

PressureSampler::~PressureSampler() = default;

std::optional<Pressure> PressureSampler::sample() noexcept {
    try {
        Pressure pressure;
        // Either source may be null; its figures then stay absent and the other is still read.
        if (stalls_) {
            pressure.cpu = resourceStall(*stalls_, platform::StallResource::cpu);
            pressure.memory = resourceStall(*stalls_, platform::StallResource::memory);
            pressure.io = resourceStall(*stalls_, platform::StallResource::io);
        }
        if (kernel_) {
            if (const auto level = kernelInteger(*kernel_, "kern.memorystatus_vm_pressure_level")) {
                pressure.memoryLevel = memoryPressureLevelFromRawValue(*level);
            }
            // A value outside 0 to 100 is no percentage, so it is dropped without touching the
            // level read above.
            if (const auto available = kernelInteger(*kernel_, "kern.memorystatus_level");
                available && *available >= 0 && *available <= 100) {
                pressure.memoryAvailablePercent = *available;
            }
        }
        // Equality with a default Pressure means that no source filled any field.
        if (pressure == Pressure{}) {
            return std::nullopt;
        }
        return pressure;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orrelin
