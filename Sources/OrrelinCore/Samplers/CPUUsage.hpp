// The CPU load over one interval, as a monitor shows it: the mean user, system and idle
// fractions and each processor's busy fraction.
#pragma once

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

    // user + system.
    [[nodiscard]] double busy() const { return user + system; }

    bool operator==(const CPUUsage&) const = default;
};

}  // namespace orrelin
