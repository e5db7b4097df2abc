// The JSON line, written with nlohmann's ordered object so that members keep the documented
// order, one writer per member.
#include "OrrelinMonitor/JSONLine.hpp"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "OrrelinMonitor/SnapshotFigures.hpp"
#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::monitor {
namespace {

using Object = nlohmann::ordered_json;

// Every text in `value` repaired as every other output repairs it. Member names are the line's
// own ASCII names and need none.
void repairTexts(Object& value) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        text = platform::replacingIllFormedUtf8(text);
    } else if (value.is_structured()) {
        for (Object& member : value) {
            repairTexts(member);
        }
    }
}

void putNumber(Object& object, const char* name, double value) {
    if (std::isfinite(value)) {
        object[name] = value;
    }
}

void putDate(Object& object, const char* name, Date date) {
    if (const auto text = rfc3339(date)) {
        object[name] = *text;
    }
}

void putMachine(Object& line, const SystemInfo& machine) {
    Object& identity = line["machine"] = Object::object();
    if (machine.modelIdentifier) {
        identity["model"] = *machine.modelIdentifier;
    }
    if (machine.chip) {
        identity["chip"] = *machine.chip;
    }
    identity["osVersion"] = machine.osVersion;
    identity["processorCount"] = machine.coreCount;
}

void putCPU(Object& line, const CPUUsage& cpu) {
    Object& object = line["cpu"] = Object::object();
    putNumber(object, "busyRatio", cpu.busy());
    putNumber(object, "userRatio", cpu.user);
    putNumber(object, "systemRatio", cpu.system);
    putNumber(object, "idleRatio", cpu.idle);
    Object processors = Object::array();
    for (const double busy : cpu.perCoreBusy) {
        // A list keeps its positions: a processor without a finite figure is null here.
        processors.push_back(std::isfinite(busy) ? Object(busy) : Object());
    }
    object["processorBusyRatios"] = std::move(processors);
}

void putMemory(Object& line, const MemoryUsage& memory) {
    line["memory"] = {{"totalBytes", memory.total},
                      {"usedBytes", memory.used},
                      {"appBytes", memory.app},
                      {"wiredBytes", memory.wired},
                      {"compressedBytes", memory.compressed},
                      {"cachedBytes", memory.cached},
                      {"swapUsedBytes", memory.swapUsed},
                      {"swapTotalBytes", memory.swapTotal}};
}

void putVolumes(Object& line, const std::vector<VolumeUsage>& volumes) {
    Object list = Object::array();
    for (const VolumeUsage& volume : volumes) {
        Object object = {{"name", volume.name},
                         {"path", volume.path},
                         {"totalBytes", volume.total},
                         {"availableBytes", volume.available},
                         {"usedBytes", volume.used()}};
        putNumber(object, "usedRatio", volume.usedFraction());
        list.push_back(std::move(object));
    }
    line["volumes"] = std::move(list);
}

// The mount points left out for not answering in time; only when there are any, so that a
// machine whose volumes all answer writes the line it always wrote.
void putUnansweredVolumes(Object& line, const std::vector<std::string>& paths) {
    if (!paths.empty()) {
        line["unansweredVolumes"] = paths;
    }
}

// A rate that may be absent (a device new in the interval, or whose counters went backwards)
// is left out, as every absent figure is.
void putRate(Object& object, const char* name, std::optional<double> value) {
    if (value) {
        putNumber(object, name, *value);
    }
}

void putNetwork(Object& line, const NetworkThroughput& network) {
    Object& object = line["network"] = Object::object();
    putNumber(object, "receivedBytesPerSecond", network.bytesInPerSecond);
    putNumber(object, "sentBytesPerSecond", network.bytesOutPerSecond);
    Object interfaces = Object::array();
    for (const InterfaceThroughput& interface : network.interfaces) {
        Object entry = {{"name", interface.name}};
        putRate(entry, "receivedBytesPerSecond", interface.bytesInPerSecond);
        putRate(entry, "sentBytesPerSecond", interface.bytesOutPerSecond);
        entry["receivedBytesTotal"] = interface.bytesInTotal;
        entry["sentBytesTotal"] = interface.bytesOutTotal;
        interfaces.push_back(std::move(entry));
    }
    object["interfaces"] = std::move(interfaces);
}

void putDisks(Object& line, const DiskThroughput& disks) {
    Object& object = line["disks"] = Object::object();
    putNumber(object, "readBytesPerSecond", disks.bytesReadPerSecond);
    putNumber(object, "writtenBytesPerSecond", disks.bytesWrittenPerSecond);
    Object devices = Object::array();
    for (const DiskActivity& disk : disks.disks) {
        Object entry = {{"name", disk.name}};
        putRate(entry, "readBytesPerSecond", disk.bytesReadPerSecond);
        putRate(entry, "writtenBytesPerSecond", disk.bytesWrittenPerSecond);
        entry["readBytesTotal"] = disk.bytesReadTotal;
        entry["writtenBytesTotal"] = disk.bytesWrittenTotal;
        devices.push_back(std::move(entry));
    }
    object["devices"] = std::move(devices);
}

void putLoad(Object& line, const LoadAverage& load) {
    Object& object = line["loadAverage"] = Object::object();
    putNumber(object, "oneMinute", load.oneMinute);
    putNumber(object, "fiveMinutes", load.fiveMinutes);
    putNumber(object, "fifteenMinutes", load.fifteenMinutes);
}

void putBattery(Object& line, const BatteryStatus& battery) {
    Object& object = line["battery"] = Object::object();
    putNumber(object, "chargeRatio", chargeFraction(battery));
    object["charging"] = battery.isCharging;
    object["pluggedIn"] = battery.isPluggedIn;
    object["charged"] = battery.isCharged;
    if (const auto seconds = secondsRemaining(battery)) {
        object["remainingSeconds"] = *seconds;
    }
    if (battery.health) {
        object["health"] = *battery.health;
    }
}

void putTemperatures(Object& line, const Temperatures& temperatures) {
    Object readings = Object::array();
    for (const TemperatureReading& reading : temperatures.readings) {
        if (std::isfinite(reading.celsius)) {
            readings.push_back({{"group", rawValue(reading.group)},
                                {"key", reading.key},
                                {"celsius", reading.celsius}});
        }
    }
    line["temperatures"] = std::move(readings);
}

void putFans(Object& line, const Fans& fans) {
    Object readings = Object::array();
    for (const FanReading& fan : fans.readings) {
        if (!isPlausibleSpeed(fan.rpm)) {
            continue;
        }
        Object object = {{"index", fan.index}, {"name", fan.name()}};
        putNumber(object, "rpm", fan.rpm);
        if (const auto minimum = plausibleSpeed(fan.minimumRPM)) {
            putNumber(object, "minimumRPM", *minimum);
        }
        if (const auto maximum = plausibleSpeed(fan.maximumRPM)) {
            putNumber(object, "maximumRPM", *maximum);
        }
        if (const auto fraction = fan.fraction()) {
            putNumber(object, "speedRatio", *fraction);
        }
        readings.push_back(std::move(object));
    }
    line["fans"] = std::move(readings);
}

void putSensors(Object& line, const SensorAvailability& availability) {
    Object& sensors = line["sensors"] = {{"source", sensorSourceName(availability.kind())}};
    if (const auto version = availability.version()) {
        sensors["helperVersion"] = *version;
    }
    if (const auto lastSeen = availability.lastSeen()) {
        putDate(sensors, "lastSeen", *lastSeen);
    }
}

void putAlerts(Object& line, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    Object& alerts = line["alerts"] = Object::object();
    for (const auto& [figure, level] : gradeSnapshot(snapshot, thresholds)) {
        alerts[std::string(figureName(figure))] = alertLevelName(level);
    }
}

}  // namespace

std::string renderJSONLine(const SystemSnapshot& snapshot, const SystemInfo& machine,
                           const Thresholds& thresholds) {
    Object line = Object::object();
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
    if (snapshot.battery) {
        putBattery(line, *snapshot.battery);
    }
    if (snapshot.temperatures) {
        putTemperatures(line, *snapshot.temperatures);
    }
    if (snapshot.fans) {
        putFans(line, *snapshot.fans);
    }
    putSensors(line, snapshot.sensors);
    putAlerts(line, snapshot, thresholds);
    repairTexts(line);
    // Nothing is left for the replace handler to repair; it only keeps the dump from throwing.
    return line.dump(-1, ' ', false, Object::error_handler_t::replace) + "\n";
}

}  // namespace orrelin::monitor
