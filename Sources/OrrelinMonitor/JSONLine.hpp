// The monitor's output for scripts: each snapshot as one JSON object on one line, with member
// names that stay the same from release to release, numbers in base units (bytes, seconds,
// bytes per second, ratios from 0 to 1, degrees Celsius, revolutions per minute), dates in
// RFC 3339, and absent figures left out rather than written as null.
#pragma once

#include <string>

#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"

namespace orrelin::monitor {

// One line (ending in a line feed) for `snapshot` on `machine`, graded with `thresholds`.
// Members, in this order, each left out when its figure is absent:
//   timestamp (RFC 3339), uptimeSeconds,
//   machine {model, chip, osVersion, processorCount},
//   cpu {busyRatio, userRatio, systemRatio, idleRatio, processorBusyRatios [..]},
//   memory {totalBytes, usedBytes, appBytes, wiredBytes, compressedBytes, cachedBytes,
//           swapUsedBytes, swapTotalBytes},
//   volumes [{name, path, totalBytes, availableBytes, usedBytes, usedRatio}],
//   network {receivedBytesPerSecond, sentBytesPerSecond},
//   battery {chargeRatio, charging, pluggedIn, charged, remainingSeconds, health},
//   temperatures [{group, key, celsius}],
//   fans [{index, name, rpm, minimumRPM, maximumRPM, speedRatio}],
//   sensors {source: "helper" | "helperStale" | "direct" | "helperMissing", helperVersion,
//            lastSeen (RFC 3339)},
//   pressure {cpu, memory, io: {some, full: {tenSecondsRatio, sixtySecondsRatio,
//             threeHundredSecondsRatio, totalSeconds}}, memoryLevel: "normal" | "warning" |
//             "critical", memoryAvailableRatio},
//   alerts {cpu, memory, swap, disk, battery, cpu-temperature, gpu-temperature,
//           memory-pressure: "none" |
//           "warning" | "critical"} for the figures present (disk: the fullest volume's level;
//           the temperatures: the hottest reading of the group's level).
// A number that is not finite is left out like an absent one; in text that is not UTF-8 each
// maximal ill-formed part is written as one U+FFFD, as every output repairs it
// (platform::replacingIllFormedUtf8). The figures, levels and names are those of
// SnapshotFigures.hpp, shared with the other outputs.
[[nodiscard]] std::string renderJSONLine(const SystemSnapshot& snapshot, const SystemInfo& machine,
                                         const Thresholds& thresholds);

// The same line written into `line`, which is cleared first and keeps its capacity: a writer
// that passes the same buffer frame after frame allocates nothing for the line once it has
// grown to the machine's.
void renderJSONLine(std::string& line, const SystemSnapshot& snapshot, const SystemInfo& machine,
                    const Thresholds& thresholds);

}  // namespace orrelin::monitor
