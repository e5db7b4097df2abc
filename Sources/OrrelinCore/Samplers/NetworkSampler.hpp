// Network throughput: the sampler of the bytes per second received and sent over the machine's
// real network interfaces (NetworkThroughput, in a header of its own), with the pure rules
// behind it (counter differences, durations as seconds, and which interfaces count at all).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrrelinCore/Samplers/NetworkThroughput.hpp"
#include "OrrelinCore/internal/CounterHistory.hpp"
#include "OrrelinCore/internal/CounterRates.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "OrrelinPlatform/InterfaceAddresses.hpp"

namespace orrelin {

// Pure arithmetic of the rates. Safe from any thread.
namespace NetworkMath {

// The increase of a 64-bit byte counter, current − previous; absent when the counter went
// backwards. The counters are 64 bits wide on both systems and do not wrap in a machine's life,
// so a smaller value means the interface's counters started again (it was re-created, or its
// driver reset) and the interval's increase is unknown: no rate is better than one of up to
// 2^64 bytes that never passed.
[[nodiscard]] constexpr std::optional<std::uint64_t> delta(std::uint64_t previous,
                                                           std::uint64_t current) {
    return detail::increase(previous, current);
}

// The increase of a 32-bit byte counter, current − previous modulo 2^32: such a counter wraps
// every 4 GiB, so a smaller value is a wrap and never a reset (from 2^32 − 100 to 50 is 150).
[[nodiscard]] constexpr std::uint64_t wrappingDelta(std::uint32_t previous,
                                                    std::uint32_t current) {
    return detail::wrappingIncrease(previous, current, 32);
}

// A duration in seconds as a 64-bit float, negative for a negative duration. Whole seconds and
// the fraction are converted apart, so a long interval keeps its sub-second precision as far as
// a double can hold it.
template <class Rep, class Period>
[[nodiscard]] constexpr double seconds(std::chrono::duration<Rep, Period> duration) {
    return detail::seconds(duration);
}

}  // namespace NetworkMath

// Which interfaces are real network links. Safe from any thread.
namespace NetworkInterfaceFilter {

// Name prefixes of interfaces that are not counted: loopback, tunnels, peer-to-peer wireless
// links, bridges, virtual-machine and other internal interfaces.
inline constexpr std::array<std::string_view, 12> excludedPrefixes{
    "lo", "awdl", "llw", "utun", "gif", "stf", "ipsec", "XHC", "ap", "anpi", "bridge", "vmenet"};

// False when the name begins with any of `excludedPrefixes` (compared case-sensitively), true
// otherwise: "en0" is counted, "utun3" is not, and neither is "lo" itself.
[[nodiscard]] bool isCounted(std::string_view name);

}  // namespace NetworkInterfaceFilter

// The throughput since the previous call, per counted interface that is up and running and
// summed over them. The first call only primes the sampler. Not copyable; one caller at a time.
class NetworkSampler {
public:
    // One interface's cumulative byte counters: whole (64 bits) or their low 32 bits.
    struct Counters {
        std::uint64_t bytesIn = 0;
        std::uint64_t bytesOut = 0;
        unsigned counterBits = 64;

        bool operator==(const Counters&) const = default;
    };

    // Reads this machine's interfaces on its continuous clock; touches nothing until the first
    // sample(). Where the interface list's counters are narrower than 64 bits, each counted
    // interface's whole counters are asked for on their own (one call per interface).
    NetworkSampler();
    NetworkSampler(std::shared_ptr<platform::InterfaceAddresses> interfaces,
                   std::shared_ptr<platform::Clock> clock);
    ~NetworkSampler();
    NetworkSampler(const NetworkSampler&) = delete;
    NetworkSampler& operator=(const NetworkSampler&) = delete;

    // The counters of this machine's counted link-layer interfaces that are up and running, by
    // name; empty when the list cannot be read.
    [[nodiscard]] static std::map<std::string, Counters> readCounters();

    // Bytes per second since the previous call, per interface and summed over the interfaces
    // that have a rate (present in both readings, no counter gone backwards), with each
    // interface's totals. Absent on the first call and when no time has passed (the sampler
    // then primes again). Allocates only the result's interface list once its buffers have grown
    // to the machine's interfaces. Never throws.
    [[nodiscard]] std::optional<NetworkThroughput> sample() noexcept;

private:
    std::shared_ptr<platform::InterfaceAddresses> interfaces_;
    std::shared_ptr<platform::Clock> clock_;
    detail::CounterHistory history_;
    std::optional<platform::ContinuousClock::time_point> previousInstant_;
    std::vector<platform::InterfaceAddress> entries_;
    std::string key_;  // an interface's history key, made in place
};

}  // namespace orrelin
