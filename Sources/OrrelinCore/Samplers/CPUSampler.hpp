// CPU load: the per-processor tick counters the kernel keeps, the load fractions derived from two
// readings of them, and the arithmetic between the two, kept free of any kernel access so that it
// can be checked with made-up counters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "OrrelinCore/Samplers/CPUUsage.hpp"
#include "OrrelinPlatform/CPUTicks.hpp"

namespace orrelin {

// How one processor divided an interval, each from 0 to 1; the three add up to 1 up to
// rounding. Nice time counts as user time.
struct CPUFractions {
    double user = 0;
    double system = 0;
    double idle = 0;

    bool operator==(const CPUFractions&) const = default;
};

// The pure arithmetic between two counter readings. Stateless; safe from any thread.
namespace CPUMath {

// The fractions of one processor between an earlier and a later reading. Every counter's
// increase is taken modulo 2^32, so a counter that wrapped yields its true small increase; the
// total is summed in 64 bits. Absent when the processor did not tick at all (total 0).
[[nodiscard]] std::optional<CPUFractions> fractions(const CPUTicks& from, const CPUTicks& to);

// The load between two readings of every processor, paired by position. A processor that did
// not tick counts as fully idle (busy 0) and still counts in the means. Absent when `to` is
// empty or the two readings differ in length, which is what a first, unprimed reading gives.
[[nodiscard]] std::optional<CPUUsage> usage(std::span<const CPUTicks> from,
                                            std::span<const CPUTicks> to);

}  // namespace CPUMath

namespace platform {
class HostStatistics;
}

// The load since the previous call, from the kernel's per-processor tick counters. The first
// successful call only primes the sampler. Not copyable; call from one thread at a time.
class CPUSampler {
public:
    // Reads this machine's counters; touches nothing until the first sample().
    CPUSampler();
    // Reads the counters from `host` (tests, other platforms).
    explicit CPUSampler(std::shared_ptr<platform::HostStatistics> host);
    ~CPUSampler();
    CPUSampler(const CPUSampler&) = delete;
    CPUSampler& operator=(const CPUSampler&) = delete;

    // The current counters of every logical processor of this machine, in the kernel's order
    // (empty when it reports none); absent when they cannot be read.
    [[nodiscard]] static std::optional<std::vector<CPUTicks>> readTicks();

    // The load since the last successful call: absent on the first call, when the counters
    // cannot be read (the earlier counters are kept), and when the number of processors changed
    // (the new counters replace the old). With the load come each processor's cumulative seconds
    // per state, where the platform counts them. Allocates only the result's lists. Never
    // throws.
    [[nodiscard]] std::optional<CPUUsage> sample() noexcept;

private:
    std::shared_ptr<platform::HostStatistics> host_;
    std::vector<CPUTicks> previous_;
    std::vector<CPUTicks> current_;  // kept between calls so that reading allocates nothing
    std::vector<CPUModeTicks> modes_;  // likewise
};

}  // namespace orrelin
