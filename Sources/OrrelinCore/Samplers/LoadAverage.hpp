// The system's load averages: the average number of runnable tasks over the last 1, 5 and 15
// minutes (on Linux, tasks waiting for the disk count too), as getloadavg(3) gives them.
#pragma once

namespace orrelin {

struct LoadAverage {
    double oneMinute = 0;
    double fiveMinutes = 0;
    double fifteenMinutes = 0;

    bool operator==(const LoadAverage&) const = default;
};

}  // namespace orrelin
