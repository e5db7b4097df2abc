#include "OrrelinCore/Samplers/DiskSampler.hpp"

namespace orrelin {

std::uint64_t VolumeUsage::used() const {
    return total >= available ? total - available : 0;
}

double VolumeUsage::usedFraction() const {
    if (total == 0) {
        return 0;
    }
    return static_cast<double>(used()) / static_cast<double>(total);
}

}  // namespace orrelin
