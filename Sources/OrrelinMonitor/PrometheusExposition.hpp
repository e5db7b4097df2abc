// The monitor's output for a fleet: each snapshot in the Prometheus text exposition format, for
// the textfile collector of node_exporter, so that the machines' figures land in an existing
// Prometheus and Grafana. Metric names carry the "orrelin_" prefix and a base-unit suffix
// ("_bytes", "_seconds", "_celsius", "_ratio"); every figure is a gauge, since none of them is a
// count that only grows (rates and fractions are already derived from the kernel's counters).
#pragma once

#include <string>
#include <string_view>

#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"

namespace orrelin::monitor {

// A label value as the exposition format writes it between double quotes: backslash, double
// quote and line feed escaped as \\, \" and \n; each maximal ill-formed part of the UTF-8
// replaced with one U+FFFD (platform::replacingIllFormedUtf8's repair).
[[nodiscard]] std::string escapeLabelValue(std::string_view value);

// The exposition of `snapshot` on `machine`, graded with `thresholds`: for every metric that has
// a sample, a "# HELP" and a "# TYPE" line followed by its samples, one family after the other.
// Absent figures have no sample (and so no family); a number that is not finite is left out.
// Families (labels in braces):
//   orrelin_machine_info{model, chip, os_version} 1, orrelin_machine_processors,
//   orrelin_snapshot_timestamp_seconds, orrelin_uptime_seconds,
//   orrelin_cpu_busy_ratio, orrelin_cpu_mode_ratio{mode = user|system|idle},
//   orrelin_processor_busy_ratio{processor},
//   orrelin_memory_{total,used,app,wired,compressed,cached}_bytes, orrelin_swap_{used,total}_bytes,
//   orrelin_volume_{total,available}_bytes{volume, path}, orrelin_volume_used_ratio{volume, path},
//   orrelin_network_{receive,transmit}_bytes_per_second,
//   orrelin_battery_charge_ratio, orrelin_battery_{charging,plugged_in,charged} (0 or 1),
//   orrelin_battery_time_to_full_seconds (on mains power), orrelin_battery_time_to_empty_seconds
//   (on battery), each only while the system gives that time, orrelin_battery_info{health} 1,
//   orrelin_temperature_celsius{group, sensor},
//   orrelin_fan_speed_rpm{fan}, orrelin_fan_{minimum,maximum}_rpm{fan},
//   orrelin_fan_speed_ratio{fan},
//   orrelin_sensors_info{source = helper|helperStale|direct|helperMissing, helper_version} 1,
//   orrelin_sensors_last_seen_timestamp_seconds (a stale helper's last feed),
//   orrelin_alert_level{figure} (0 none, 1 warning, 2 critical).
// Label names follow Prometheus's snake_case; label values are spelled as in the JSON line
// (source "helperStale", figure "cpu-temperature"), so one name means one thing in both.
[[nodiscard]] std::string renderPrometheus(const SystemSnapshot& snapshot,
                                           const SystemInfo& machine, const Thresholds& thresholds);

}  // namespace orrelin::monitor
