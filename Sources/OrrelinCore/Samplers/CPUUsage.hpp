// The CPU load over one interval, as a monitor shows it: the mean user, system and idle
// fractions and each processor's busy fraction.
#pragma once

#include <algorithm>
#include <vector>

namespace orrelin {

// The load over one interval.
struct CPUUsage {
    double user = 0;    // mean over processors of the user fraction (user and nice time), 0...1
    double system = 0;  // mean over processors of the system fraction, 0...1
    double idle = 0;    // mean over processors of the idle fraction, 0...1
    // One entry per logical processor, in the kernel's processor order: that processor's user
    // plus system fraction, 0...1.
    std::vector<double> perCoreBusy;

    // user + system, 0...1. The two means are rounded apart, so their sum can come out a unit in
    // the last place above 1 when every processor was busy; a share is never more than all.
    [[nodiscard]] double busy() const { return std::clamp(user + system, 0.0, 1.0); }

    bool operator==(const CPUUsage&) const = default;
};

}  // namespace orrelin
