// Snapshots and machines made up for the monitor's renderer tests and benchmark: a busy laptop
// with many processors, several volumes with long names, every temperature group and two fans.
#pragma once

#include <string>
#include <vector>

#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"
#include "Support/Dates.hpp"

namespace orrelin::testing {

// Builds fixed values in memory and reads nothing from the machine it runs on, so a test can state
// the exact figures it expects. The laptop snapshot is put together from the smaller builders,
// while the full volume list and the Linux stalls are for tests to swap in afterwards. Each call
// returns a new value, so a test may change its own freely.
inline SystemInfo laptopMachine() {
    return SystemInfo{"Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz", "MacBookPro16,1",
                      "Version 14.4.1 (Build 23E224)", 16};
}

// `processors` processors whose busy fractions climb from 0 to 1.
inline CPUUsage cpuUsage(std::size_t processors, double user, double system) {
    // The third share is what the other two leave: 0.25 and 0.10 give 0.65. A caller has to keep
    // their sum at or below 1, or it turns negative.
    CPUUsage usage{user, system, 1.0 - user - system, {}};
    for (std::size_t index = 0; index < processors; ++index) {
        // Dividing by one less than the count makes the last processor exactly 1: four give 0,
        // 1/3, 2/3 and 1. A single processor would divide zero by zero, so it takes the overall
        // busy share instead.
        usage.perCoreBusy.push_back(processors > 1 ? static_cast<double>(index) /
                                                         static_cast<double>(processors - 1)
                                                   : user + system);
    }
    return usage;
}

// The order matters: laptopSnapshot takes the first entry as its one volume, and tests change
// others by index.
inline std::vector<VolumeUsage> sixVolumes() {
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    return {
        {"Macintosh HD", "/", 500 * gigabyte, 266 * gigabyte},
        {"Backup of everything the family ever photographed", "/Volumes/Backup", 4000 * gigabyte,
         120 * gigabyte},
        {"Data", "/Volumes/Data", 1000 * gigabyte, 900 * gigabyte},
        {"Install macOS Sonoma Installer Volume 14.4.1", "/Volumes/Install", 16 * gigabyte,
         1 * gigabyte},
        {"Photos", "/Volumes/Photos", 2000 * gigabyte, 1500 * gigabyte},
        {"Time Machine", "/Volumes/Time Machine", 3000 * gigabyte, 2900 * gigabyte},
    };
}

// Some keys differ only in case, such as TM0P and Tm0P, so they stay apart only where case counts.
inline Temperatures everyGroupTemperatures() {
    return Temperatures({
        {"TC0D", SensorGroup::cpu, 58.5},
        {"TC0P", SensorGroup::cpu, 52.25},
        {"TC1C", SensorGroup::cpu, 55.0},
        {"TG0P", SensorGroup::gpu, 47.0},
        {"TM0P", SensorGroup::memory, 41.5},
        {"Tm0P", SensorGroup::memory, 43.0},
        {"TH0P", SensorGroup::storage, 38.75},
        {"TB0T", SensorGroup::battery, 31.5},
        {"TW0P", SensorGroup::wireless, 44.0},
        {"Ts0P", SensorGroup::enclosure, 33.25},
        {"TA0P", SensorGroup::airflow, 29.5},
        {"Ta0P", SensorGroup::airflow, 27.75},
    });
}

inline Fans twoFans() {
    return Fans({{0, 2160, 1200, 6000}, {1, 2050, 1200, 5800}});
}

// Linux's pressure stall figures: every stall of memory and I/O, only "some" for the CPU (a
// kernel before 5.13).
inline Pressure linuxPressure() {
    // The last two members, macOS's level and share, stay absent here, the reverse of
    // laptopSnapshot.
    return Pressure{ResourceStall{StallFigures{1.25, 0.5, 0.1, 4.2}, std::nullopt},
                    ResourceStall{StallFigures{12.5, 6.25, 2, 96}, StallFigures{4, 2, 0.75, 31}},
                    ResourceStall{StallFigures{0.3, 0.2, 0.1, 7.5}, StallFigures{0.1, 0, 0, 2.5}},
                    std::nullopt, std::nullopt};
}

// Everything present, nothing near an alert limit.
inline SystemSnapshot laptopSnapshot(std::size_t processors = 16) {
    constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;
    // The network rates are the sums of the two interfaces: 1,450,000 and 50,000 make 1,500,000
    // in, 180,000 and 20,000 make 200,000 out.
    SystemSnapshot snapshot(
        cpuUsage(processors, 0.25, 0.10),
        MemoryUsage{16 * gibibyte, 9 * gibibyte, 6 * gibibyte, 2 * gibibyte, 1 * gibibyte,
                    4 * gibibyte, gibibyte / 2, 2 * gibibyte},
        {sixVolumes()[0]},
        NetworkThroughput{1'500'000,
                          200'000,
                          {{"en0", 1'450'000, 180'000, 73 * gibibyte + 5, 9 * gibibyte},
                           {"en5", 50'000, 20'000, 6'000'000'000, 123'456'789}}},
        BatteryStatus(87, true, true, false, 65, "Good"), everyGroupTemperatures(), twoFans(),
        SensorAvailability::helper("0.1.0"), 200000, at(2026, 3, 1, 9, 30, 5));
    snapshot.disks =
        DiskThroughput{2'500'000,
                       400'000,
                       {{"disk0", 2'500'000, 400'000, 812 * gibibyte, 2'301 * gibibyte},
                        {"disk4", 0, 0, 4'096, 0}}};
    snapshot.load = LoadAverage{1.52, 0.98, 0.61};
    snapshot.pressure =
        Pressure{std::nullopt, std::nullopt, std::nullopt, MemoryPressureLevel::normal, 62};
    return snapshot;
}

}  // namespace orrelin::testing
