// macOS keeps no pressure stall figures: xnu rates memory pressure as a level instead, which the
// pressure sampler reads through KernelValues ("kern.memorystatus_vm_pressure_level").
// Facts: docs/platform/macos.md#memory-pressure.
#include "OrrelinPlatform/PressureStall.hpp"

#include <memory>

namespace orrelin::platform {
namespace {

class NoPressureStall final : public PressureStall {
public:
    std::optional<StallLines> read(StallResource) override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<PressureStall> machinePressureStall() {
    return std::make_shared<NoPressureStall>();
}

}  // namespace orrelin::platform
