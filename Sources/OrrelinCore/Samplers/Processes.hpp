// Who is using the machine: the counts of processes and threads, and the processes that used
// the most CPU and hold the most memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/Date.hpp"

namespace orrelin {

// The kernel's counts; each absent where the platform does not say it (macOS counts no
// threads waiting for I/O).
struct ProcessCounts {
    std::optional<std::uint64_t> processes;  // processes in all
    std::optional<std::uint64_t> threads;    // threads in all
    std::optional<std::uint64_t> running;    // threads running or ready to run
    std::optional<std::uint64_t> blocked;    // threads waiting for I/O (Linux)

    bool operator==(const ProcessCounts&) const = default;
};

// A process's scheduling state, as ps(1) letters name them.
enum class ProcessState {
    running,   // R: running or ready to run
    sleeping,  // S: waiting for an event
    waiting,   // D: waiting for I/O, not to be interrupted
    stopped,   // T, t: stopped by a signal or a tracer
    zombie,    // Z: ended, not yet reaped by its parent
    idle,      // I: an idle kernel thread
    unknown,   // anything else, or not readable
};

// The state's ps(1) letter ("R", "S", "D", "T", "Z", "I", "?").
[[nodiscard]] const char* rawValue(ProcessState state);

// One process. Absent fields could not be read (another user's process whose details the kernel
// refuses, a process that exited mid-read); the process is still listed.
struct ProcessUsage {
    std::int32_t pid = 0;
    std::optional<std::int32_t> parentPid;
    std::string name;  // the kernel's short command name, raw bytes
    std::optional<std::uint32_t> uid;
    std::optional<std::string> user;  // absent for a uid without a user name
    ProcessState state = ProcessState::unknown;
    // CPU time used since the previous sample per second of that interval: the share of ONE
    // processor, as top, htop and Activity Monitor show it (1 is one processor busy all the
    // time; a process with threads on four processors reaches 4). Absent when the process
    // started within the interval or its pid belonged to another process before.
    std::optional<double> cpu;
    // Resident memory in bytes: Linux's resident set (statm's resident pages, what top's RES
    // shows; not the proportional set size, which costs a walk of every mapping), macOS's
    // physical footprint (what Activity Monitor's Memory column shows).
    std::optional<std::uint64_t> residentBytes;
    std::optional<std::uint32_t> threads;
    std::optional<Date> startTime;

    bool operator==(const ProcessUsage&) const = default;
};

// The top of the process table.
struct Processes {
    ProcessCounts counts;
    // The processes with the highest CPU share, highest first (ties by pid), at most the
    // sampler's count; processes without a share are not among them.
    std::vector<ProcessUsage> byCPU;
    // The processes with the most resident memory, most first (ties by pid), at most the
    // sampler's count.
    std::vector<ProcessUsage> byMemory;

    bool operator==(const Processes&) const = default;
};

}  // namespace orrelin
