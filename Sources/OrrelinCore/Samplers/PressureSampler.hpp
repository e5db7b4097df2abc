// Pressure: the sampler that reads the system's own rating of how pressed it is (Pressure, in a
// header of its own).
#pragma once

#include <memory>
#include <optional>

#include "OrrelinCore/Samplers/Pressure.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/PressureStall.hpp"

namespace orrelin {

// Not copyable; one caller at a time.
class PressureSampler {
public:
    // Reads this machine's figures; touches nothing until the first sample().
    PressureSampler();
    PressureSampler(std::shared_ptr<platform::PressureStall> stalls,
                    std::shared_ptr<platform::KernelValues> kernel);
    ~PressureSampler();
    PressureSampler(const PressureSampler&) = delete;
    PressureSampler& operator=(const PressureSampler&) = delete;

    // Every figure the system gives now, each absent alone when it cannot be read (a memory
    // pressure level other than the three, an available share above 100); absent as a whole when
    // the system gives none. Needs no earlier call: the averages are the kernel's. Never throws.
    [[nodiscard]] std::optional<Pressure> sample() noexcept;

private:
    std::shared_ptr<platform::PressureStall> stalls_;
    std::shared_ptr<platform::KernelValues> kernel_;
};

}  // namespace orrelin
