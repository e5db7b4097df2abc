// The kernel's process table as the platform hands it out: the counts of processes and threads,
// and one raw record per process (ids, name, owner, state, cumulative CPU time, resident memory,
// threads, start). The process sampler above derives shares and rankings; this layer only
// fetches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinPlatform/Clock.hpp"

namespace orrelin::platform {

// What the kernel counts; each absent where this platform does not say it.
struct ProcessCountValues {
    std::optional<std::uint64_t> processes;  // processes in all (kernel threads' leaders included)
    std::optional<std::uint64_t> threads;    // threads (scheduling entities) in all
    std::optional<std::uint64_t> running;    // threads running or ready to run
    std::optional<std::uint64_t> blocked;    // threads waiting for I/O (Linux's D state)

    bool operator==(const ProcessCountValues&) const = default;
};

// One process as the kernel describes it. Fields the kernel refused or that vanished mid-read
// are absent; the process is still listed and counted.
struct ProcessRecord {
    std::int32_t pid = 0;
    std::optional<std::int32_t> parentPid;
    std::string name;  // the kernel's short command name, raw bytes
    std::optional<std::uint32_t> uid;
    char state = '?';  // Linux's one-letter state ('R', 'S', 'D', ...); '?' when unknown
    std::optional<std::uint64_t> cpuNanoseconds;  // user + system time since it started
    std::optional<std::uint64_t> residentBytes;
    std::optional<std::uint32_t> threads;
    // The start in the kernel's own unit, only for telling a reused pid from its old owner.
    std::uint64_t startKey = 0;
    std::optional<WallClockTime> startTime;
};

// One machine's process table. Not for concurrent use of one object.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The counts now. Cheap: no per-process read and no listing (so Linux gives no process
    // count here; a list() gives one).
    [[nodiscard]] virtual ProcessCountValues counts() = 0;

    // Replaces `records` with one record per process that could be looked at, in no particular
    // order, reusing the vector's elements and their strings' capacity. False when the table
    // cannot be listed at all; `records` is then empty.
    [[nodiscard]] virtual bool list(std::vector<ProcessRecord>& records) = 0;

    // The name of the user `uid`; absent when there is none.
    [[nodiscard]] virtual std::optional<std::string> userName(std::uint32_t uid) = 0;
};

// This machine's process table. Opens nothing until first asked.
[[nodiscard]] std::shared_ptr<ProcessTable> machineProcessTable();

}  // namespace orrelin::platform
