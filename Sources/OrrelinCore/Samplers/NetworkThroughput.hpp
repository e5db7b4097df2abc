// Network throughput over one interval: bytes per second received and sent.
#pragma once

namespace orrelin {

// The rates over the last interval, summed over the counted interfaces.
struct NetworkThroughput {
    double bytesInPerSecond = 0;
    double bytesOutPerSecond = 0;

    bool operator==(const NetworkThroughput&) const = default;
};

}  // namespace orrelin
