// The per-processor lines of /proc/stat as the platform's per-processor tick records. Pure: takes
// the file's bytes, opens nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "OrrelinPlatform/CPUTicks.hpp"

namespace orrelin::platform::detail {

// One unsigned decimal field of a /proc file: digits only, below 2^64. Absent for anything else
// (no digits, a sign, other characters, a value of 2^64 or more).
[[nodiscard]] std::optional<std::uint64_t> parseCounter(std::string_view text);

// Replaces `ticks` with one record per "cpuN" line, in the file's (the kernel's) order, skipping
// the aggregate "cpu" line and every other line; reuses the vector's capacity. The line's fields
// are user nice system idle iowait irq softirq steal guest guest_nice (kernels before 2.6.33
// give fewer; at least the first four must be there). They fold into the four platform states
// the way top, htop and psutil count them:
//   user   = user                              (guest time is already part of user)
//   nice   = nice                              (guest_nice is already part of nice)
//   system = system + irq + softirq + steal    (time taken from the processor's work)
//   idle   = idle + iowait                     (waiting for I/O is idle time)
// Each folded sum is kept modulo 2^32, the width of the platform's counters, so it wraps the
// way they do. False, with `ticks` unspecified, when there is no processor line or a processor
// line is garbled: a field that is not a number below 2^64, fewer than four fields, or a line
// cut off before its newline. With `modes`, also replaces it with each processor's columns as
// they are (the ones an older kernel does not give are 0), in the same order.
[[nodiscard]] bool parseProcStat(std::string_view text, std::vector<CPUTicks>& ticks,
                                 std::vector<CPUModeTicks>* modes = nullptr);

// The task lines of /proc/stat: "procs_running N" (threads running or ready), "procs_blocked N"
// (threads waiting for I/O) and "btime N" (the boot, in seconds since the epoch). Each absent
// when its line is missing or not a number.
struct ProcStatTasks {
    std::optional<std::uint64_t> running;
    std::optional<std::uint64_t> blocked;
    std::optional<std::uint64_t> bootTime;

    bool operator==(const ProcStatTasks&) const = default;
};
[[nodiscard]] ProcStatTasks parseProcStatTasks(std::string_view text);

}  // namespace orrelin::platform::detail
