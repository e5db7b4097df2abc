// Network throughput over one interval: bytes per second received and sent, for the machine and
// for each counted interface, with each interface's byte totals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orrelin {

// One counted interface at the end of the interval.
struct InterfaceThroughput {
    std::string name;  // as the system names it: "en0", "eth0", "wlp2s0"
    // Bytes per second over the interval; both absent when the interface has no rate for it: it
    // was not there at the start, or a counter went backwards (the interface was re-created or
    // its driver reset).
    std::optional<double> bytesInPerSecond;
    std::optional<double> bytesOutPerSecond;
    // Bytes received and sent since the interface's counters started (usually since boot, or
    // since the interface was created), as the kernel hands them out: the low `counterBits`
    // bits of its counters.
    std::uint64_t bytesInTotal = 0;
    std::uint64_t bytesOutTotal = 0;
    // 64: the totals are whole and never wrap. 32: only 32-bit counters could be had (on macOS,
    // when the interface's own record is refused), so the totals wrap every 4 GiB and the rates
    // are their differences modulo 2^32, right while a sample comes before the second wrap.
    unsigned counterBits = 64;

    bool operator==(const InterfaceThroughput&) const = default;
};

// The rates over the last interval, summed over the counted interfaces that have a rate.
struct NetworkThroughput {
    double bytesInPerSecond = 0;
    double bytesOutPerSecond = 0;
    // Every counted interface that is up and running, in the order the system lists them.
    std::vector<InterfaceThroughput> interfaces;

    bool operator==(const NetworkThroughput&) const = default;
};

}  // namespace orrelin
