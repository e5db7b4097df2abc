// The load averages on macOS: getloadavg(3), which reads the kernel's vm.loadavg.
// Facts: docs/platform/macos.md#load-averages.
#include "OrrelinPlatform/LoadAverages.hpp"

#include <stdlib.h>

namespace orrelin::platform {
namespace {

class BSDLoadAverages final : public LoadAverages {
public:
    int read(std::span<double, 3> averages) override {
        return getloadavg(averages.data(), static_cast<int>(averages.size()));
    }
};

}  // namespace

std::shared_ptr<LoadAverages> machineLoadAverages() {
    return std::make_shared<BSDLoadAverages>();
}

}  // namespace orrelin::platform
