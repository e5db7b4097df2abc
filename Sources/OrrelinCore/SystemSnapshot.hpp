// One complete sample of the machine, the single value the system sampler hands to a monitor
// application. A plain value: copies are independent and nothing in it refers back to the
// samplers, so it may be passed between threads freely.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/Samplers/BatteryStatus.hpp"
#include "OrrelinCore/Samplers/CPUUsage.hpp"
#include "OrrelinCore/Samplers/DiskThroughput.hpp"
#include "OrrelinCore/Samplers/Fans.hpp"
#include "OrrelinCore/Samplers/LoadAverage.hpp"
#include "OrrelinCore/Samplers/MemoryUsage.hpp"
#include "OrrelinCore/Samplers/NetworkThroughput.hpp"
#include "OrrelinCore/Samplers/Pressure.hpp"
#include "OrrelinCore/Samplers/Processes.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"
#include "OrrelinCore/Samplers/VolumeUsage.hpp"
#include "OrrelinCore/SensorAvailability.hpp"

namespace orrelin {

// Any combination of absent fields is a valid snapshot; readers handle each absence.
struct SystemSnapshot {
    std::optional<CPUUsage> cpu;        // since the previous sample; absent on the first
    std::optional<MemoryUsage> memory;  // absent when memory could not be read
    // Root volume first, then by name; may be up to one volume refresh interval old; empty
    // when none could be read.
    std::vector<VolumeUsage> volumes;
    std::optional<NetworkThroughput> network;  // since the previous sample; absent on the first
    std::optional<BatteryStatus> battery;      // absent without an internal battery
    std::optional<Temperatures> temperatures;  // absent when `sensors` gives no data
    std::optional<Fans> fans;                  // absent when `sensors` gives no data
    SensorAvailability sensors;                // where temperatures and fans came from
    double uptime;                             // seconds awake since the last restart
    Date timestamp;                            // when the sample was completed
    // Read and written bytes per second of the physical disks since the previous sample;
    // absent on the first and on a machine without disk statistics.
    std::optional<DiskThroughput> disks;
    std::optional<LoadAverage> load;  // the 1-, 5- and 15-minute averages; absent if unreadable
    // The system's own rating of its CPU, memory and I/O pressure; absent where it gives none.
    std::optional<Pressure> pressure;
    // The process and thread counts, read afresh; absent when the platform gives none. Linux
    // counts processes only by listing them: there `processes` is the latest process list's
    // count, absent when no processes are asked for.
    std::optional<ProcessCounts> processCounts;
    // The top processes, when the sampler was asked for them (SystemSampler::setProcesses); may
    // be up to one process refresh interval old; absent until two process samples were taken.
    std::optional<Processes> processes;
    // The mount points of the volumes left out of `volumes` because their file system did not
    // answer within the refresh's deadline (a dead network share), from the same refresh.
    std::vector<std::string> unansweredVolumes;

    // Stores the ten values unchanged; `disks`, `load`, `pressure`, `processCounts` and
    // `processes` are absent and `unansweredVolumes` empty, to be set afterwards.
    SystemSnapshot(std::optional<CPUUsage> cpu, std::optional<MemoryUsage> memory,
                   std::vector<VolumeUsage> volumes, std::optional<NetworkThroughput> network,
                   std::optional<BatteryStatus> battery, std::optional<Temperatures> temperatures,
                   std::optional<Fans> fans, SensorAvailability sensors, double uptime,
                   Date timestamp);

    // Nothing sampled: every optional absent, no volumes, sensors `direct`, uptime 0 and the
    // timestamp `distantPast`. Built once, on first use, safely against concurrent first use;
    // every call returns the same object.
    [[nodiscard]] static const SystemSnapshot& empty();

    // Field by field, each with its own type's equality; the order of `volumes` matters.
    bool operator==(const SystemSnapshot&) const = default;
};

}  // namespace orrelin
