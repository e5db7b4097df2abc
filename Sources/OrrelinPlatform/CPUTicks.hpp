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

// One logical processor's cumulative time in each state the kernel counts it in (the columns of
// Linux's /proc/stat), in the kernel's clock ticks and 64 bits wide, so that a counter made of
// them only ever grows. A state the kernel does not count is 0.
struct CPUModeTicks {
    std::uint64_t user = 0;     // user mode, guest time included
    std::uint64_t nice = 0;     // user mode at lowered priority, guest_nice included
    std::uint64_t system = 0;   // kernel mode
    std::uint64_t idle = 0;     // idle
    std::uint64_t iowait = 0;   // idle with I/O outstanding
    std::uint64_t irq = 0;      // serving hardware interrupts
    std::uint64_t softirq = 0;  // serving software interrupts
    std::uint64_t steal = 0;    // taken by the hypervisor for other guests

    bool operator==(const CPUModeTicks&) const = default;
};

}  // namespace orrelin
