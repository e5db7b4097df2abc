// /proc/<pid>/stat and /proc/<pid>/statm: one process's status line and memory sizes. The
// parsers are pure: they take the file's bytes and open nothing, so tests and fuzzers hand them
// anything; ProcessTable.cpp reads the files.
// Facts: docs/platform/linux.md#processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orrelin::platform::detail {

// The fields of a stat line the process table uses, by their proc(5) numbers.
struct PidStat {
    std::int32_t pid = 0;           // (1)
    std::string_view name;          // (2) comm, without its parentheses, raw bytes
    char state = '?';               // (3)
    std::int32_t parentPid = 0;     // (4)
    std::uint64_t userTicks = 0;    // (14) utime, in clock ticks
    std::uint64_t systemTicks = 0;  // (15) stime
    std::uint64_t threads = 0;      // (20) num_threads
    std::uint64_t startTicks = 0;   // (22) starttime, clock ticks after boot
};

// The line's fields; `name` points into `text`. The name is arbitrary bytes (spaces,
// parentheses, newlines: a process may name itself "a) R 1 (b"), so it runs from the first '('
// to the last ')' of the text, and the fields follow that. Absent when the text has no such
// name or a needed field is missing or not a number (a line cut short by a process that exited
// mid-read).
[[nodiscard]] std::optional<PidStat> parsePidStat(std::string_view text);

// The resident pages of a statm line (its second field); absent unless the text begins with two
// numbers.
[[nodiscard]] std::optional<std::uint64_t> parsePidStatmResidentPages(std::string_view text);

}  // namespace orrelin::platform::detail
