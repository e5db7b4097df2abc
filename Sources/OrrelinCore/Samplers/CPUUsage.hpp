// The CPU load over one interval, as a monitor shows it: the mean user, system and idle
// fractions and each processor's busy fraction.
#pragma once

#include <algorithm>
#include <vector>

namespace orrelin {

// One logical processor's cumulative time in each state the kernel counts, in seconds since it
// started counting (usually boot): counters, from which a rate over any window follows.
struct ProcessorSeconds {
    double user = 0;     // user mode, guest time included
    double nice = 0;     // user mode at lowered priority
    double system = 0;   // kernel mode
    double idle = 0;
    double iowait = 0;   // idle with I/O outstanding
    double irq = 0;      // serving hardware interrupts
    double softirq = 0;  // serving software interrupts
    double steal = 0;    // taken by the hypervisor

    bool operator==(const ProcessorSeconds&) const = default;
};

// The load over one interval.
struct CPUUsage {
    double user = 0;    // mean over processors of the user fraction (user and nice time), 0...1
    double system = 0;  // mean over processors of the system fraction, 0...1
    double idle = 0;    // mean over processors of the idle fraction, 0...1
    // One entry per logical processor, in the kernel's processor order: that processor's user
    // plus system fraction, 0...1.
    std::vector<double> perCoreBusy;
    // Each processor's cumulative time per state at the end of the interval, in the order of
    // perCoreBusy, where the platform counts such states (Linux's /proc/stat); else empty.
    std::vector<ProcessorSeconds> processorSeconds{};

    // user + system, 0...1. The two means are rounded apart, so their sum can come out a unit in
    // the last place above 1 when every processor was busy; a share is never more than all.
    [[nodiscard]] double busy() const { return std::clamp(user + system, 0.0, 1.0); }

    bool operator==(const CPUUsage&) const = default;
};

}  // namespace orrelin
