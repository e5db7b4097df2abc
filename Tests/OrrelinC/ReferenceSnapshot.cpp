// Prints what the C++ library measures on this machine (or the fixture machine that
// ORRELIN_SYSTEM_ROOT and ORRELIN_SMC_IMAGE make of it) as one JSON object: the second snapshot
// of a direct sampler with the top five processes, every field, and the machine's description. The Swift package's tests
// compare their own snapshot with it, so that no figure is typed twice. Absent figures are
// null; floats are written so that they read back to the same double; dates are microseconds
// since 1970 UTC.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSampler.hpp"

namespace {

using nlohmann::json;
using namespace orrelin;

// The maker runs only when a value is present, so the lambdas and functions passed in can use
// their argument without a test of their own. Its result has to convert to json, because both
// branches of the conditional need one common type.
template <typename T, typename Make>
json optional(const std::optional<T>& value, Make make) {
    // Null is spelled json(nullptr) so that both branches have the type json.
    return value ? make(*value) : json(nullptr);
}

// This overload is for doubles alone. A present 0.0 prints as 0.0, not null, so a reader can tell
// an idle figure from an absent one. NaN and infinity have no JSON form, and the library writes
// them as null too.
json optional(const std::optional<double>& value) {
    // The parentheses matter: json{*value} would be read as a list and give an array of one
    // element, [0.5] in place of 0.5.
    return value ? json(*value) : json(nullptr);
}

// A driver's name of a sensor: null where it gives none, as the C records say.
json text(const std::string& value) {
    return value.empty() ? json(nullptr) : json(value);
}

// snapshotJSON passes this function by name as the maker for optional(). It must therefore stay
// the only overload of its name, or the compiler cannot deduce the template's Make argument. The
// same holds for fans and counts.
json temperatures(const Temperatures& temperatures) {
    // A default-constructed json is null, so the explicit array makes an empty list of readings
    // print as [] and keeps it distinct from an absent section.
    json readings = json::array();
    for (const TemperatureReading& reading : temperatures.readings) {
        // Each inner brace pair begins with a string, which is how the library knows to build an
        // object here and not an array of arrays. The group goes out as its enum number, so
        // renumbering that enum changes the output.
        readings.push_back({{"key", reading.key},
                            {"group", static_cast<int>(reading.group)},
                            {"celsius", reading.celsius},
                            {"chip", text(reading.chip)},
                            {"label", text(reading.label)}});
    }
    return {{"readings", readings}};
}

json fans(const Fans& fans) {
    json readings = json::array();
    for (const FanReading& fan : fans.readings) {
        // The speed is a plain value, while either limit can be missing by itself: a fan with a
        // known maximum and no minimum prints null for minimumRPM only.
        readings.push_back({{"index", fan.index},
                            {"rpm", fan.rpm},
                            {"minimumRPM", optional(fan.minimumRPM)},
                            {"maximumRPM", optional(fan.maximumRPM)},
                            {"chip", text(fan.chip)},
                            {"label", text(fan.label)}});
    }
    return {{"readings", readings}};
}

// Each processor's seconds in the modes' order: user, nice, system, idle, iowait, irq, softirq,
// steal.
json processorSeconds(const CPUUsage& cpu) {
    json list = json::array();
    for (const ProcessorSeconds& s : cpu.processorSeconds) {
        // These elements are bare numbers, not pairs that begin with a string, so the library
        // makes an array of eight. Position alone tells the modes apart, and the row's place in
        // the outer list is all that marks the processor; reordering either changes the meaning
        // without any error.
        list.push_back({s.user, s.nice, s.system, s.idle, s.iowait, s.irq, s.softirq, s.steal});
    }
    return list;
}

json operations(const std::optional<DiskOperationTotals>& operations) {
    if (!operations) {
        return nullptr;
    }
    return {{"readsCompleted", operations->readsCompleted},
            {"writesCompleted", operations->writesCompleted},
            {"readSeconds", operations->readSeconds},
            {"writeSeconds", operations->writeSeconds},
            {"busySeconds", operations->busySeconds}};
}

json counts(const ProcessCounts& counts) {
    // The one-argument optional() would accept these counts through an implicit conversion to
    // optional<double>. A count of 12 would then print as 12.0, and values above 2^53 could lose
    // digits. This lambda keeps them as integers.
    const auto count = [](const std::optional<std::uint64_t>& value) {
        return value ? json(*value) : json(nullptr);
    };
    return {{"processes", count(counts.processes)},
            {"threads", count(counts.threads)},
            {"running", count(counts.running)},
            {"blocked", count(counts.blocked)}};
}

// The order of the list is kept, so a process's place in the array is its rank in the ranking it
// was given.
json processList(const std::vector<ProcessUsage>& list) {
    json result = json::array();
    for (const ProcessUsage& process : list) {
        // Optional fields that are not doubles are tested in place, to keep them out of the double
        // overload of optional(). The start time is the raw tick count of its clock type; nothing
        // is converted here, so its unit follows that type.
        result.push_back(
            {{"pid", process.pid},
             {"parentPid", process.parentPid ? json(*process.parentPid) : json(nullptr)},
             {"name", process.name},
             {"uid", process.uid ? json(*process.uid) : json(nullptr)},
             {"user", process.user ? json(*process.user) : json(nullptr)},
             {"state", rawValue(process.state)},
             {"cpu", optional(process.cpu)},
             {"residentBytes", process.residentBytes ? json(*process.residentBytes) : json(nullptr)},
             {"threads", process.threads ? json(*process.threads) : json(nullptr)},
             {"startTime", process.startTime ? json(process.startTime->time_since_epoch().count())
                                             : json(nullptr)}});
    }
    return result;
}

// Every key is written whether or not its section was measured, so a reader finds the same set of
// keys each time and looks for null, not for a missing key.
json snapshotJSON(const SystemSnapshot& snapshot) {
    json volumes = json::array();
    for (const VolumeUsage& volume : snapshot.volumes) {
        // The used size and its fraction come from the library's own methods and are not worked
        // out here, so a comparison with this output covers those calculations as well.
        volumes.push_back({{"name", volume.name},
                           {"path", volume.path},
                           {"total", volume.total},
                           {"available", volume.available},
                           {"used", volume.used()},
                           {"usedFraction", volume.usedFraction()},
                           {"browsable", volume.browsable}});
    }
    // Read once, so that the test for presence and the value written below concern the same
    // result.
    const std::optional<Date> lastSeen = snapshot.sensors.lastSeen();
    // The list becomes an object only while each entry is a pair with a string first; one bare
    // value among them would turn the whole result into an array. The library's default object
    // sorts its keys, so the order of entries here does not affect the output.
    return {
        {"cpu", optional(snapshot.cpu,
                         [](const CPUUsage& cpu) {
                             // The type is named because a lambda with a deduced return type
                             // cannot return a bare brace list. The other lambdas below do the
                             // same.
                             return json{{"user", cpu.user},
                                         {"system", cpu.system},
                                         {"idle", cpu.idle},
                                         {"busy", cpu.busy()},
                                         {"perCoreBusy", cpu.perCoreBusy},
                                         {"processorSeconds", processorSeconds(cpu)}};
                         })},
        {"memory", optional(snapshot.memory,
                            [](const MemoryUsage& memory) {
                                return json{{"total", memory.total},
                                            {"used", memory.used},
                                            {"app", memory.app},
                                            {"wired", memory.wired},
                                            {"compressed", memory.compressed},
                                            {"cached", memory.cached},
                                            {"swapUsed", memory.swapUsed},
                                            {"swapTotal", memory.swapTotal},
                                            {"usedFraction", memory.usedFraction()}};
                            })},
        {"volumes", volumes},
        {"unansweredVolumes", snapshot.unansweredVolumes},
        {"network",
         optional(snapshot.network,
                  [](const NetworkThroughput& network) {
                      json interfaces = json::array();
                      for (const InterfaceThroughput& interface : network.interfaces) {
                          // Totals are plain values but the rates are optional, so an interface
                          // can show its byte totals beside null rates.
                          interfaces.push_back(
                              {{"name", interface.name},
                               {"bytesInPerSecond", optional(interface.bytesInPerSecond)},
                               {"bytesOutPerSecond", optional(interface.bytesOutPerSecond)},
                               {"bytesInTotal", interface.bytesInTotal},
                               {"bytesOutTotal", interface.bytesOutTotal},
                               {"counterBits", interface.counterBits}});
                      }
                      // The overall rates are the snapshot's own figures, not a sum made here over
                      // the interfaces.
                      return json{{"bytesInPerSecond", network.bytesInPerSecond},
                                  {"bytesOutPerSecond", network.bytesOutPerSecond},
                                  {"interfaces", interfaces}};
                  })},
        {"battery", optional(snapshot.battery,
                             [](const BatteryStatus& battery) {
                                 return json{
                                     {"percentage", battery.percentage},
                                     {"isCharging", battery.isCharging},
                                     {"isPluggedIn", battery.isPluggedIn},
                                     {"isCharged", battery.isCharged},
                                     {"minutesRemaining", battery.minutesRemaining
                                                              ? json(*battery.minutesRemaining)
                                                              : json(nullptr)},
                                     {"health",
                                      battery.health ? json(*battery.health) : json(nullptr)}};
                             })},
        {"temperatures", optional(snapshot.temperatures, temperatures)},
        {"fans", optional(snapshot.fans, fans)},
        {"sensors",
         {{"kind", static_cast<int>(snapshot.sensors.kind())},
          {"version",
           snapshot.sensors.version() ? json(*snapshot.sensors.version()) : json(nullptr)},
          {"lastSeen", lastSeen ? json(lastSeen->time_since_epoch().count()) : json(nullptr)}}},
        {"uptime", snapshot.uptime},
        {"timestamp", snapshot.timestamp.time_since_epoch().count()},
        {"disks",
         optional(snapshot.disks,
                  [](const DiskThroughput& disks) {
                      json list = json::array();
                      for (const DiskActivity& disk : disks.disks) {
                          // The operation totals are absent or present as a whole: a disk without
                          // them gets a single null, not an object of nulls.
                          list.push_back(
                              {{"name", disk.name},
                               {"bytesReadPerSecond", optional(disk.bytesReadPerSecond)},
                               {"bytesWrittenPerSecond", optional(disk.bytesWrittenPerSecond)},
                               {"bytesReadTotal", disk.bytesReadTotal},
                               {"bytesWrittenTotal", disk.bytesWrittenTotal},
                               {"operations", operations(disk.operations)}});
                      }
                      return json{{"bytesReadPerSecond", disks.bytesReadPerSecond},
                                  {"bytesWrittenPerSecond", disks.bytesWrittenPerSecond},
                                  {"disks", list}};
                  })},
        {"load", optional(snapshot.load,
                          [](const LoadAverage& load) {
                              return json{{"oneMinute", load.oneMinute},
                                          {"fiveMinutes", load.fiveMinutes},
                                          {"fifteenMinutes", load.fifteenMinutes}};
                          })},
        {"pressure",
         optional(snapshot.pressure,
                  [](const Pressure& pressure) {
                      // Pressure that was read but names no stalls gives an empty array inside the
                      // object, whereas unread pressure makes the whole section null.
                      json stalls = json::array();
                      for (const NamedStall& stall : namedStalls(pressure)) {
                          // The figures are dereferenced directly, so this loop relies on
                          // namedStalls() to list only stalls that have them.
                          stalls.push_back(
                              {{"resource", stall.resource},
                               {"kind", stall.kind},
                               {"tenSeconds", stall.figures->tenSeconds},
                               {"sixtySeconds", stall.figures->sixtySeconds},
                               {"threeHundredSeconds", stall.figures->threeHundredSeconds},
                               {"totalSeconds", stall.figures->totalSeconds}});
                      }
                      return json{{"stalls", stalls}};
                  })},
        {"processCounts", optional(snapshot.processCounts, counts)},
        {"processes", optional(snapshot.processes,
                               [](const Processes& processes) {
                                   // The two rankings are written independently, so a process that
                                   // is in both appears in full in each.
                                   return json{{"byCPU", processList(processes.byCPU)},
                                               {"byMemory", processList(processes.byMemory)}};
                               })},
    };
}

}  // namespace

int main() {
    SystemSampler sampler(std::chrono::seconds(60), SensorSource::direct());
    // Set before the first sample, so that both samples are taken with the same process settings.
    sampler.setProcesses(5, std::chrono::seconds(0));
    // A rate needs two readings of a counter: 1000 bytes and then 3000 half a second later make
    // 4000 bytes per second. This call supplies the earlier reading, and the cast marks its result
    // as dropped on purpose.
    static_cast<void>(sampler.sample());
    const SystemSnapshot snapshot = sampler.sample();
    const SystemInfo& machine = SystemInfo::current();
    const json document{
        {"snapshot", snapshotJSON(snapshot)},
        {"systemInfo",
         {{"chip", machine.chip ? json(*machine.chip) : json(nullptr)},
          {"modelIdentifier",
           machine.modelIdentifier ? json(*machine.modelIdentifier) : json(nullptr)},
          {"osVersion", machine.osVersion},
          {"coreCount", machine.coreCount}}}};
    // An indent of -1 puts everything on one line, and puts ends it with a newline. Names from the
    // system can hold bytes that are not valid UTF-8; the default handler would throw on them and
    // nothing would be printed, while replace writes U+FFFD instead. Control characters are
    // escaped, so a zero byte in a name cannot cut the C string short.
    std::puts(document.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    return 0;
}
