/*
 * Assembles a snapshot from already sampled values, and provides one shared blank snapshot built
 * through the same constructor.
 */
#include "OrrelinCore/SystemSnapshot.hpp"

#include <utility>

namespace orrelin {

// The parameters hide the members of the same names, so code added to the body would change a
// moved-from parameter unless it writes this->.
SystemSnapshot::SystemSnapshot(std::optional<CPUUsage> cpu, std::optional<MemoryUsage> memory,
                               std::vector<VolumeUsage> volumes,
                               std::optional<NetworkThroughput> network,
                               std::optional<BatteryStatus> battery,
                               std::optional<Temperatures> temperatures, std::optional<Fans> fans,
                               SensorAvailability sensors, double uptime, Date timestamp)
    : cpu(std::move(cpu)),
      memory(memory),
      volumes(std::move(volumes)),
      network(std::move(network)),
      battery(std::move(battery)),
      temperatures(std::move(temperatures)),
      fans(std::move(fans)),
      sensors(std::move(sensors)),
      uptime(uptime),
      timestamp(timestamp) {}

const SystemSnapshot& SystemSnapshot::empty() {
    // Matched by position: two nullopt for cpu and memory, {} for volumes, then four for network,
    // battery, temperatures and fans.
    static const SystemSnapshot snapshot(std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, SensorAvailability::direct(),
                                         0, distantPast);
    return snapshot;
}

}  // namespace orrelin
