// The kernel's host statistics as the platform hands them out: the per-processor tick records
// of the processor load query and the virtual-memory page counts with the page size. The
// samplers above derive every figure from these raw values; this layer only fetches them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "OrrelinPlatform/CPUTicks.hpp"

namespace orrelin::platform {

// The page counts of the virtual-memory statistics, widened to 64 bits.
struct VMPageCounts {
    std::uint64_t wire = 0;        // pages wired down
    std::uint64_t compressor = 0;  // pages occupied by compressed data
    std::uint64_t internal = 0;    // anonymous pages
    std::uint64_t external = 0;    // file-backed pages
    std::uint64_t purgeable = 0;   // pages that may be dropped without writing them anywhere

    bool operator==(const VMPageCounts&) const = default;
};

// One machine's host statistics. Not for concurrent use of one object.
class HostStatistics {
public:
    virtual ~HostStatistics() = default;

    // Replaces `ticks` with one tick record per logical processor, in the kernel's processor
    // order, reusing the vector's capacity. False when the counters cannot be read; `ticks` is
    // then unspecified.
    [[nodiscard]] virtual bool processorLoad(std::vector<CPUTicks>& ticks) = 0;

    // The time each processor spent in each state the kernel counts, from the same reading as
    // the last successful processorLoad (so the two never disagree), in the kernel's clock ticks,
    // with the number of those ticks in a second. Replaces `modes`, reusing its capacity. False
    // where the platform counts no such states (the default) or there was no such reading.
    [[nodiscard]] virtual bool processorModeTicks(std::vector<CPUModeTicks>& /*modes*/,
                                                  std::uint64_t& /*ticksPerSecond*/) {
        return false;
    }

    // The current page counts; absent when the statistics cannot be read.
    [[nodiscard]] virtual std::optional<VMPageCounts> vmStatistics() = 0;

    // The size of a page in bytes, the unit of every VMPageCounts field.
    [[nodiscard]] virtual std::uint64_t pageSize() = 0;

    // The threads waiting for I/O as the latest processorLoad() read them, where the processor
    // counters come with that count (Linux's /proc/stat), so it costs no read of its own;
    // absent elsewhere or before the first read.
    [[nodiscard]] virtual std::optional<std::uint64_t> threadsBlockedOnIO() { return std::nullopt; }
};

// This machine's host statistics. Opens nothing until first asked.
[[nodiscard]] std::shared_ptr<HostStatistics> machineHostStatistics();

}  // namespace orrelin::platform
