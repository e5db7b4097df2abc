// The JSON line, written member by member straight into the caller's buffer, one writer per
// member, in the documented order.
#include "OrrelinMonitor/JSONLine.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "OrrelinMonitor/JSONWriter.hpp"
#include "OrrelinMonitor/SnapshotFigures.hpp"

namespace orrelin::monitor {
namespace {

// A number that is not finite is left out, as an absent figure is.
void putNumber(JSONWriter& object, std::string_view name, double value) {
    // The test comes before the name is written, because JSON has no form for NaN or infinity and
    // a name already in the buffer would need a value after it. A ratio of 0.0 is finite and is
    // written, so a reader can tell zero from unknown.
    if (std::isfinite(value)) {
        object.name(name);
        object.number(value);
    }
}

// The member is written even when the text is empty. A caller that wants an unknown text left out
// has to test for it first, as putSensorName does.
void putText(JSONWriter& object, std::string_view name, std::string_view text) {
    object.name(name);
    object.string(text);
}

// The value reaches the writer in its own integer type. Sent through putNumber it would become a
// double, which cannot hold every whole number above 2^53, so a large byte total could lose its
// last digits.
template <class Integer>
void putInteger(JSONWriter& object, std::string_view name, Integer value) {
    object.name(name);
    object.integer(value);
}

void putBoolean(JSONWriter& object, std::string_view name, bool value) {
    object.name(name);
    object.boolean(value);
}

// A date for which rfc3339 gives no text leaves no member behind. That holds for the line's own
// timestamp too.
void putDate(JSONWriter& object, std::string_view name, Date date) {
    if (const auto text = rfc3339(date)) {
        putText(object, name, *text);
    }
}

// Takes the whole line's writer, as the other group functions do, and closes the object it opened
// before returning. A return between beginObject and endObject would nest the following groups
// inside this one.
void putMachine(JSONWriter& line, const SystemInfo& machine) {
    line.name("machine");
    line.beginObject();
    if (machine.modelIdentifier) {
        putText(line, "model", *machine.modelIdentifier);
    }
    if (machine.chip) {
        putText(line, "chip", *machine.chip);
    }
    putText(line, "osVersion", machine.osVersion);
    putInteger(line, "processorCount", machine.coreCount);
    line.endObject();
}

// The four ratios and the list treat a figure that is not finite differently: a ratio's member
// disappears, while the list keeps an entry for it, so that entry n still belongs to processor n.
void putCPU(JSONWriter& line, const CPUUsage& cpu) {
    line.name("cpu");
    line.beginObject();
    putNumber(line, "busyRatio", cpu.busy());
    putNumber(line, "userRatio", cpu.user);
    putNumber(line, "systemRatio", cpu.system);
    putNumber(line, "idleRatio", cpu.idle);
    line.name("processorBusyRatios");
    line.beginArray();
    for (const double busy : cpu.perCoreBusy) {
        // A list keeps its positions: a processor without a finite figure is null here.
        line.number(busy);
    }
    line.endArray();
    line.endObject();
}

// The figures are whole byte counts, so none is tested here and a zero is written as 0. When
// memory could not be read at all, renderJSONLine leaves out the whole group instead.
void putMemory(JSONWriter& line, const MemoryUsage& memory) {
    line.name("memory");
    line.beginObject();
    putInteger(line, "totalBytes", memory.total);
    putInteger(line, "usedBytes", memory.used);
    putInteger(line, "appBytes", memory.app);
    putInteger(line, "wiredBytes", memory.wired);
    putInteger(line, "compressedBytes", memory.compressed);
    putInteger(line, "cachedBytes", memory.cached);
    putInteger(line, "swapUsedBytes", memory.swapUsed);
    putInteger(line, "swapTotalBytes", memory.swapTotal);
    line.endObject();
}

// The array is written even when there are no volumes, so a reader finds "volumes" in every line.
// Only usedRatio can be missing from an entry, when it is not finite.
void putVolumes(JSONWriter& line, const std::vector<VolumeUsage>& volumes) {
    line.name("volumes");
    line.beginArray();
    for (const VolumeUsage& volume : volumes) {
        line.beginObject();
        putText(line, "name", volume.name);
        putText(line, "path", volume.path);
        putInteger(line, "totalBytes", volume.total);
        putInteger(line, "availableBytes", volume.available);
        putInteger(line, "usedBytes", volume.used());
        putNumber(line, "usedRatio", volume.usedFraction());
        line.endObject();
    }
    line.endArray();
}

// The mount points left out for not answering in time; only when there are any, so that a
// machine whose volumes all answer writes the line it always wrote.
void putUnansweredVolumes(JSONWriter& line, const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    line.name("unansweredVolumes");
    line.beginArray();
    for (const std::string& path : paths) {
        line.string(path);
    }
    line.endArray();
}

// A rate that may be absent (a device new in the interval, or whose counters went backwards)
// is left out, as every absent figure is.
void putRate(JSONWriter& object, std::string_view name, std::optional<double> value) {
    // Two cases leave the member out: no value here, and a value that is not finite in putNumber.
    // An idle device has the rate 0 and keeps its member.
    if (value) {
        putNumber(object, name, *value);
    }
}

// The rates use the same names at two levels: directly under "network" for the whole, and inside
// each entry of "interfaces" for that one interface.
void putNetwork(JSONWriter& line, const NetworkThroughput& network) {
    line.name("network");
    line.beginObject();
    putNumber(line, "receivedBytesPerSecond", network.bytesInPerSecond);
    putNumber(line, "sentBytesPerSecond", network.bytesOutPerSecond);
    line.name("interfaces");
    line.beginArray();
    for (const InterfaceThroughput& interface : network.interfaces) {
        line.beginObject();
        putText(line, "name", interface.name);
        putRate(line, "receivedBytesPerSecond", interface.bytesInPerSecond);
        putRate(line, "sentBytesPerSecond", interface.bytesOutPerSecond);
        // The totals are written even when the rates above are absent, so a reader can work out a
        // rate from two lines. With 32-bit counters it must allow for the wrap: from 4294967000 to
        // 704 is 296 bytes up to 2^32 and 704 after it, 1000 in all.
        putInteger(line, "receivedBytesTotal", interface.bytesInTotal);
        putInteger(line, "sentBytesTotal", interface.bytesOutTotal);
        // 32: the totals are the low 32 bits of the kernel's counters and wrap every 4 GiB.
        putInteger(line, "counterBits", interface.counterBits);
        line.endObject();
    }
    line.endArray();
    line.endObject();
}

void putDisks(JSONWriter& line, const DiskThroughput& disks) {
    line.name("disks");
    line.beginObject();
    putNumber(line, "readBytesPerSecond", disks.bytesReadPerSecond);
    putNumber(line, "writtenBytesPerSecond", disks.bytesWrittenPerSecond);
    line.name("devices");
    line.beginArray();
    for (const DiskActivity& disk : disks.disks) {
        line.beginObject();
        putText(line, "name", disk.name);
        putRate(line, "readBytesPerSecond", disk.bytesReadPerSecond);
        putRate(line, "writtenBytesPerSecond", disk.bytesWrittenPerSecond);
        putInteger(line, "readBytesTotal", disk.bytesReadTotal);
        putInteger(line, "writtenBytesTotal", disk.bytesWrittenTotal);
        // The operation figures depend on one optional, so a device without them lacks all five
        // members. When they are there, the two counts are always written, and each of the three
        // times only if it is finite.
        if (disk.operations) {
            putInteger(line, "readsCompletedTotal", disk.operations->readsCompleted);
            putInteger(line, "writesCompletedTotal", disk.operations->writesCompleted);
            putNumber(line, "readSecondsTotal", disk.operations->readSeconds);
            putNumber(line, "writeSecondsTotal", disk.operations->writeSeconds);
            putNumber(line, "busySecondsTotal", disk.operations->busySeconds);
        }
        line.endObject();
    }
    line.endArray();
    line.endObject();
}

// The averages go out as they are, not divided by the number of processors. A reader who wants the
// load per processor finds processorCount under "machine" in the same line.
void putLoad(JSONWriter& line, const LoadAverage& load) {
    line.name("loadAverage");
    line.beginObject();
    putNumber(line, "oneMinute", load.oneMinute);
    putNumber(line, "fiveMinutes", load.fiveMinutes);
    putNumber(line, "fifteenMinutes", load.fifteenMinutes);
    line.endObject();
}

// The stall averages as ratios like every share in the line, nested by resource and kind
// ("pressure": {"memory": {"some": {...}}}); macOS's level by its name. namedStalls lists a
// resource's kinds together, so each resource's object opens once.
void putPressure(JSONWriter& line, const Pressure& pressure) {
    line.name("pressure");
    line.beginObject();
    const std::vector<NamedStall> stalls = namedStalls(pressure);
    for (std::size_t i = 0; i < stalls.size(); ++i) {
        const NamedStall& stall = stalls[i];
        // Opens a resource's object at the first of its stalls. The names are compared as text
        // through string_view, not as pointers. With memory/some, memory/full and then another
        // resource, the object opens at i = 0, stays open at i = 1, and a new one opens at i = 2.
        if (i == 0 || std::string_view(stalls[i - 1].resource) != stall.resource) {
            line.name(stall.resource);
            line.beginObject();
        }
        line.name(stall.kind);
        line.beginObject();
        putNumber(line, "tenSecondsRatio", stallRatio(stall.figures->tenSeconds));
        putNumber(line, "sixtySecondsRatio", stallRatio(stall.figures->sixtySeconds));
        putNumber(line, "threeHundredSecondsRatio", stallRatio(stall.figures->threeHundredSeconds));
        // A running total in seconds, so it does not go through stallRatio as the three averages
        // do.
        putNumber(line, "totalSeconds", stall.figures->totalSeconds);
        line.endObject();
        // The mirror of the test above: closes the resource's object when the next stall belongs
        // to another resource or there is none. The check for the last index must come first,
        // since it keeps stalls[i + 1] from being read past the end.
        if (i + 1 == stalls.size() || std::string_view(stalls[i + 1].resource) != stall.resource) {
            line.endObject();
        }
    }
    if (pressure.memoryLevel) {
        putText(line, "memoryLevel", memoryPressureLevelName(*pressure.memoryLevel));
    }
    // The source figure is a percentage; it is divided by 100 because the member is a ratio.
    if (pressure.memoryAvailablePercent) {
        putNumber(line, "memoryAvailableRatio", *pressure.memoryAvailablePercent / 100);
    }
    line.endObject();
}

// Only pid, name and state are in every entry. The other members are tested for presence, not for
// value, so a uid of 0 is written and a missing uid means that it is not known.
void putProcess(JSONWriter& list, const ProcessUsage& process) {
    list.beginObject();
    putInteger(list, "pid", process.pid);
    putText(list, "name", process.name);
    if (process.parentPid) {
        putInteger(list, "parentPid", *process.parentPid);
    }
    if (process.uid) {
        putInteger(list, "uid", *process.uid);
    }
    if (process.user) {
        putText(list, "user", *process.user);
    }
    putText(list, "state", rawValue(process.state));
    if (process.cpu) {
        putNumber(list, "cpuRatio", *process.cpu);
    }
    if (process.residentBytes) {
        putInteger(list, "residentBytes", *process.residentBytes);
    }
    if (process.threads) {
        putInteger(list, "threads", *process.threads);
    }
    if (process.startTime) {
        putDate(list, "startTime", *process.startTime);
    }
    list.endObject();
}

// Keeps the order and length of the list it is given; nothing is sorted or cut here. A process
// that is in both byCPU and byMemory is written out in full in each.
void putProcessList(JSONWriter& object, std::string_view name,
                    const std::vector<ProcessUsage>& processes) {
    object.name(name);
    object.beginArray();
    for (const ProcessUsage& process : processes) {
        putProcess(object, process);
    }
    object.endArray();
}

// Puts two independent sources into one object: the counts for the whole machine and the lists of
// single processes. Either may be absent; renderJSONLine calls this when at least one is there.
void putProcesses(JSONWriter& line, const std::optional<ProcessCounts>& counts,
                  const std::optional<Processes>& processes) {
    line.name("processes");
    line.beginObject();
    if (counts) {
        // The rows set the order of the members. Each holds a reference to an optional, not a
        // copy.
        const std::pair<const char*, const std::optional<std::uint64_t>&> rows[] = {
            {"processes", counts->processes},
            {"threads", counts->threads},
            {"running", counts->running},
            {"blocked", counts->blocked},
        };
        for (const auto& [name, value] : rows) {
            // Asks whether the count is known, not whether it is above zero: with no process
            // blocked, "blocked": 0 is still written.
            if (value) {
                putInteger(line, name, *value);
            }
        }
    }
    // Once the lists are there, both arrays are written, an empty one as [].
    if (processes) {
        putProcessList(line, "byCPU", processes->byCPU);
        putProcessList(line, "byMemory", processes->byMemory);
    }
    line.endObject();
}

// The three flags are written side by side, with no check that they agree. The remaining time is
// left out when secondsRemaining gives none.
void putBattery(JSONWriter& line, const BatteryStatus& battery) {
    line.name("battery");
    line.beginObject();
    putNumber(line, "chargeRatio", chargeFraction(battery));
    putBoolean(line, "charging", battery.isCharging);
    putBoolean(line, "pluggedIn", battery.isPluggedIn);
    putBoolean(line, "charged", battery.isCharged);
    if (const auto seconds = secondsRemaining(battery)) {
        putInteger(line, "remainingSeconds", *seconds);
    }
    if (battery.health) {
        putText(line, "health", *battery.health);
    }
    line.endObject();
}

// The driver's chip and label of a sensor, each only when known (Linux's hwmon and applesmc).
void putSensorName(JSONWriter& object, const std::string& chip, const std::string& label) {
    if (!chip.empty()) {
        putText(object, "chip", chip);
    }
    if (!label.empty()) {
        putText(object, "label", label);
    }
}

void putTemperatures(JSONWriter& line, const Temperatures& temperatures) {
    line.name("temperatures");
    line.beginArray();
    for (const TemperatureReading& reading : temperatures.readings) {
        // Here the whole reading is dropped, not just the number as putNumber would do: an entry
        // without its temperature would tell a reader nothing. The array stays, even if it ends up
        // empty.
        if (std::isfinite(reading.celsius)) {
            line.beginObject();
            putText(line, "group", rawValue(reading.group));
            putText(line, "key", reading.key);
            putSensorName(line, reading.chip, reading.label);
            putNumber(line, "celsius", reading.celsius);
            line.endObject();
        }
    }
    line.endArray();
}

void putFans(JSONWriter& line, const Fans& fans) {
    line.name("fans");
    line.beginArray();
    for (const FanReading& fan : fans.readings) {
        // Skips the fan before its object is opened, so nothing is left to close. Entries can
        // therefore be missing from the middle of the list, and a reader should identify a fan by
        // "index", not by its position.
        if (!isPlausibleSpeed(fan.rpm)) {
            continue;
        }
        line.beginObject();
        putInteger(line, "index", fan.index);
        putText(line, "name", fan.name());
        putSensorName(line, fan.chip, fan.label);
        putNumber(line, "rpm", fan.rpm);
        // An implausible limit costs only its own member; the fan and its speed stay in the list.
        if (const auto minimum = plausibleSpeed(fan.minimumRPM)) {
            putNumber(line, "minimumRPM", *minimum);
        }
        if (const auto maximum = plausibleSpeed(fan.maximumRPM)) {
            putNumber(line, "maximumRPM", *maximum);
        }
        if (const auto fraction = fan.fraction()) {
            putNumber(line, "speedRatio", *fraction);
        }
        line.endObject();
    }
    line.endArray();
}

// Written in every line, also when there are no temperatures or fans, so that a reader can see
// from "source" where sensor data stands.
void putSensors(JSONWriter& line, const SensorAvailability& availability) {
    line.name("sensors");
    line.beginObject();
    putText(line, "source", sensorSourceName(availability.kind()));
    if (const auto version = availability.version()) {
        putText(line, "helperVersion", *version);
    }
    if (const auto lastSeen = availability.lastSeen()) {
        putDate(line, "lastSeen", *lastSeen);
    }
    line.endObject();
}

// The figures' names become member names, so gradeSnapshot has to give each figure at most once;
// JSON readers differ on a repeated name. With nothing graded the object is written empty.
void putAlerts(JSONWriter& line, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    line.name("alerts");
    line.beginObject();
    for (const auto& [figure, level] : gradeSnapshot(snapshot, thresholds)) {
        putText(line, figureName(figure), alertLevelName(level));
    }
    line.endObject();
}

}  // namespace

// Replaces whatever the buffer held. JSONLineWriter passes the same string for every frame, so its
// storage can be used again. Optional groups are left out when the snapshot lacks them, while
// machine, volumes, sensors and alerts are in every line.
void renderJSONLine(std::string& text, const SystemSnapshot& snapshot, const SystemInfo& machine,
                    const Thresholds& thresholds) {
    text.clear();
    JSONWriter line(text);
    line.beginObject();
    putDate(line, "timestamp", snapshot.timestamp);
    putNumber(line, "uptimeSeconds", snapshot.uptime);
    putMachine(line, machine);
    if (snapshot.cpu) {
        putCPU(line, *snapshot.cpu);
    }
    if (snapshot.memory) {
        putMemory(line, *snapshot.memory);
    }
    putVolumes(line, snapshot.volumes);
    putUnansweredVolumes(line, snapshot.unansweredVolumes);
    if (snapshot.network) {
        putNetwork(line, *snapshot.network);
    }
    if (snapshot.disks) {
        putDisks(line, *snapshot.disks);
    }
    if (snapshot.load) {
        putLoad(line, *snapshot.load);
    }
    if (snapshot.pressure) {
        putPressure(line, *snapshot.pressure);
    }
    if (snapshot.processCounts || snapshot.processes) {
        putProcesses(line, snapshot.processCounts, snapshot.processes);
    }
    if (snapshot.battery) {
        putBattery(line, *snapshot.battery);
    }
    // An absent optional and an empty list look different to the reader: the first gives no
    // "temperatures" member, the second an empty array. The same goes for the fans.
    if (snapshot.temperatures) {
        putTemperatures(line, *snapshot.temperatures);
    }
    if (snapshot.fans) {
        putFans(line, *snapshot.fans);
    }
    putSensors(line, snapshot.sensors);
    putAlerts(line, snapshot, thresholds);
    line.endObject();
    // Added after the outer object is closed, so the text is one complete line and JSONLineWriter
    // can hand it over in a single write.
    text += '\n';
}

// For a caller without a buffer to keep: it builds the same line in a new string on each call.
std::string renderJSONLine(const SystemSnapshot& snapshot, const SystemInfo& machine,
                           const Thresholds& thresholds) {
    std::string text;
    renderJSONLine(text, snapshot, machine, thresholds);
    return text;
}

}  // namespace orrelin::monitor
