#include "OrrelinCore/Samplers/MemorySampler.hpp"

namespace orrelin {

double MemoryUsage::usedFraction() const {
    if (total == 0) {
        return 0;
    }
    return static_cast<double>(used) / static_cast<double>(total);
}

}  // namespace orrelin
