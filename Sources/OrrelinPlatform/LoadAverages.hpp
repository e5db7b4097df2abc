// The system's load averages in the shape of getloadavg(3): the 1-, 5- and 15-minute averages of
// the number of runnable tasks (on Linux, tasks waiting for the disk too).
#pragma once

#include <memory>
#include <span>

namespace orrelin::platform {

class LoadAverages {
public:
    virtual ~LoadAverages() = default;

    // As getloadavg(averages, 3): fills the first elements of `averages` with the 1-, 5- and
    // 15-minute averages and returns how many it filled, or -1 when they cannot be read. Not for
    // concurrent use of one object.
    [[nodiscard]] virtual int read(std::span<double, 3> averages) = 0;
};

// This machine's load averages. Opens nothing until first read.
[[nodiscard]] std::shared_ptr<LoadAverages> machineLoadAverages();

}  // namespace orrelin::platform
