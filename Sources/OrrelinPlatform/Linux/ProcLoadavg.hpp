// /proc/loadavg: its three load averages. The parser is pure: it takes the file's bytes and
// opens nothing, so tests and fuzzers hand it anything; the reader of the machine's file is
// LoadAverages.hpp's.
// Facts: docs/platform/linux.md#loadavg.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orrelin::platform::detail {

// The load averages of a /proc/loadavg line: its first three numbers, each digits with an
// optional fraction ("0.20"). Returns 3 with `averages` filled, or -1 when the text does not
// begin with three such numbers.
[[nodiscard]] int parseLoadavg(std::string_view text, std::span<double, 3> averages);

// The fourth field, "running/total": the scheduling entities (threads) running or ready to run,
// and those that exist. Absent when the line has no such field.
struct LoadavgTasks {
    std::uint64_t running = 0;
    std::uint64_t total = 0;

    bool operator==(const LoadavgTasks&) const = default;
};
[[nodiscard]] std::optional<LoadavgTasks> parseLoadavgTasks(std::string_view text);

}  // namespace orrelin::platform::detail
