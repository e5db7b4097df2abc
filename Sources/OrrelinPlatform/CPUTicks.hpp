// The per-processor tick record that the platform layer reads from the kernel and the CPU
// sampler derives its load figures from. It sits below both, so that neither floor includes the
// other for it.
#pragma once

#include <cstdint>

namespace orrelin {

// One logical processor's cumulative tick counters, in the order the kernel's per-processor load
// record stores them. They only grow, but wrap around at 2^32.
struct CPUTicks {
    std::uint32_t user = 0;    // ticks in user mode
    std::uint32_t system = 0;  // ticks in system mode
    std::uint32_t idle = 0;    // ticks idle
    std::uint32_t nice = 0;    // ticks in user mode at lowered priority

    bool operator==(const CPUTicks&) const = default;
};

}  // namespace orrelin
