// How the machine's physical memory is divided and how much swap is in use, as one record of
// byte counts.
#pragma once

#include <cstdint>

namespace orrelin {

// Physical memory and swap at one moment, every field in bytes.
struct MemoryUsage {
    std::uint64_t total = 0;       // installed physical memory
    std::uint64_t used = 0;        // app + wired + compressed, never more than total
    std::uint64_t app = 0;         // anonymous memory of processes that is not purgeable
    std::uint64_t wired = 0;       // memory wired down by the kernel
    std::uint64_t compressed = 0;  // memory occupied by the compressor's pages
    std::uint64_t cached = 0;      // file-backed memory plus purgeable memory
    std::uint64_t swapUsed = 0;    // swap space in use
    std::uint64_t swapTotal = 0;   // swap space allocated

    // used / total as a floating division; 0 when total is 0, so a record with nothing read
    // never yields a not-a-number.
    [[nodiscard]] double usedFraction() const;

    bool operator==(const MemoryUsage&) const = default;
};

}  // namespace orrelin
