// The JSON line, written with nlohmann's ordered object so that members keep the documented order.
#include "OrrelinMonitor/JSONLine.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace orrelin::monitor {
namespace {

using Object = nlohmann::ordered_json;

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

std::optional<AlertLevel> highestTemperatureLevel(const SystemSnapshot& snapshot, SensorGroup group,
                                                  Figure figure, const Thresholds& thresholds) {
    if (!snapshot.temperatures) {
        return std::nullopt;
    }
    const auto hottest = snapshot.temperatures->maximum(group);
    if (!hottest) {
        return std::nullopt;
    }
    return thresholds.grade(figure, *hottest);
}

}  // namespace

std::string_view sensorSourceName(SensorAvailability::Kind kind) {
    switch (kind) {
        case SensorAvailability::Kind::helper:
            return "helper";
        case SensorAvailability::Kind::helperStale:
            return "helperStale";
        case SensorAvailability::Kind::direct:
            return "direct";
        case SensorAvailability::Kind::helperMissing:
            break;
    }
    return "helperMissing";
}

std::string_view alertLevelName(AlertLevel level) {
    switch (level) {
        case AlertLevel::warning:
            return "warning";
        case AlertLevel::critical:
            return "critical";
        case AlertLevel::none:
            break;
    }
    return "none";
}

std::vector<FigureLevel> gradeSnapshot(const SystemSnapshot& snapshot,
                                       const Thresholds& thresholds) {
    std::vector<FigureLevel> levels;
    if (snapshot.cpu) {
        levels.push_back(
            {Figure::cpu, thresholds.gradeFraction(Figure::cpu, snapshot.cpu->busy())});
    }
    if (snapshot.memory) {
        const MemoryUsage& memory = *snapshot.memory;
        levels.push_back(
            {Figure::memory, thresholds.gradeFraction(Figure::memory, memory.usedFraction())});
        if (memory.swapTotal > 0) {
            levels.push_back(
                {Figure::swap, thresholds.gradeFraction(
                                   Figure::swap, static_cast<double>(memory.swapUsed) /
                                                     static_cast<double>(memory.swapTotal))});
        }
    }
    if (!snapshot.volumes.empty()) {
        AlertLevel disk = AlertLevel::none;
        for (const VolumeUsage& volume : snapshot.volumes) {
            disk = std::max(disk, thresholds.gradeFraction(Figure::disk, volume.usedFraction()));
        }
        levels.push_back({Figure::disk, disk});
    }
    if (snapshot.battery) {
        levels.push_back(
            {Figure::battery,
             thresholds.gradeFraction(Figure::battery,
                                      static_cast<double>(snapshot.battery->percentage) / 100.0)});
    }
    if (const auto level = highestTemperatureLevel(snapshot, SensorGroup::cpu,
                                                   Figure::cpuTemperature, thresholds)) {
        levels.push_back({Figure::cpuTemperature, *level});
    }
    if (const auto level = highestTemperatureLevel(snapshot, SensorGroup::gpu,
                                                   Figure::gpuTemperature, thresholds)) {
        levels.push_back({Figure::gpuTemperature, *level});
    }
    return levels;
}

std::string renderJSONLine(const SystemSnapshot& snapshot, const SystemInfo& machine,
                           const Thresholds& thresholds) {
    Object line = Object::object();
    putDate(line, "timestamp", snapshot.timestamp);
    putNumber(line, "uptimeSeconds", snapshot.uptime);

    Object& identity = line["machine"] = Object::object();
    if (machine.modelIdentifier) {
        identity["model"] = *machine.modelIdentifier;
    }
    if (machine.chip) {
        identity["chip"] = *machine.chip;
    }
    identity["osVersion"] = machine.osVersion;
    identity["processorCount"] = machine.coreCount;

    if (const auto& cpu = snapshot.cpu) {
        Object& object = line["cpu"] = Object::object();
        putNumber(object, "busyRatio", cpu->busy());
        putNumber(object, "userRatio", cpu->user);
        putNumber(object, "systemRatio", cpu->system);
        putNumber(object, "idleRatio", cpu->idle);
        Object processors = Object::array();
        for (const double busy : cpu->perCoreBusy) {
            // A list keeps its positions: a processor without a finite figure is null here.
            processors.push_back(std::isfinite(busy) ? Object(busy) : Object());
        }
        object["processorBusyRatios"] = std::move(processors);
    }
    if (const auto& memory = snapshot.memory) {
        line["memory"] = {{"totalBytes", memory->total},
                          {"usedBytes", memory->used},
                          {"appBytes", memory->app},
                          {"wiredBytes", memory->wired},
                          {"compressedBytes", memory->compressed},
                          {"cachedBytes", memory->cached},
                          {"swapUsedBytes", memory->swapUsed},
                          {"swapTotalBytes", memory->swapTotal}};
    }
    Object volumes = Object::array();
    for (const VolumeUsage& volume : snapshot.volumes) {
        Object object = {{"name", volume.name},
                         {"path", volume.path},
                         {"totalBytes", volume.total},
                         {"availableBytes", volume.available},
                         {"usedBytes", volume.used()}};
        putNumber(object, "usedRatio", volume.usedFraction());
        volumes.push_back(std::move(object));
    }
    line["volumes"] = std::move(volumes);
    if (const auto& network = snapshot.network) {
        Object& object = line["network"] = Object::object();
        putNumber(object, "receivedBytesPerSecond", network->bytesInPerSecond);
        putNumber(object, "sentBytesPerSecond", network->bytesOutPerSecond);
    }
    if (const auto& battery = snapshot.battery) {
        Object& object = line["battery"] = Object::object();
        putNumber(object, "chargeRatio", static_cast<double>(battery->percentage) / 100.0);
        object["charging"] = battery->isCharging;
        object["pluggedIn"] = battery->isPluggedIn;
        object["charged"] = battery->isCharged;
        if (battery->minutesRemaining) {
            object["remainingSeconds"] = *battery->minutesRemaining * 60;
        }
        if (battery->health) {
            object["health"] = *battery->health;
        }
    }
    if (const auto& temperatures = snapshot.temperatures) {
        Object readings = Object::array();
        for (const TemperatureReading& reading : temperatures->readings) {
            if (std::isfinite(reading.celsius)) {
                readings.push_back({{"group", rawValue(reading.group)},
                                    {"key", reading.key},
                                    {"celsius", reading.celsius}});
            }
        }
        line["temperatures"] = std::move(readings);
    }
    if (const auto& fans = snapshot.fans) {
        Object readings = Object::array();
        for (const FanReading& fan : fans->readings) {
            Object object = {{"index", fan.index}, {"name", fan.name()}};
            putNumber(object, "rpm", fan.rpm);
            if (fan.minimumRPM) {
                putNumber(object, "minimumRPM", *fan.minimumRPM);
            }
            if (fan.maximumRPM) {
                putNumber(object, "maximumRPM", *fan.maximumRPM);
            }
            if (const auto fraction = fan.fraction()) {
                putNumber(object, "speedRatio", *fraction);
            }
            readings.push_back(std::move(object));
        }
        line["fans"] = std::move(readings);
    }
    Object& sensors = line["sensors"] = {{"source", sensorSourceName(snapshot.sensors.kind())}};
    if (const auto version = snapshot.sensors.version()) {
        sensors["helperVersion"] = *version;
    }
    if (const auto lastSeen = snapshot.sensors.lastSeen()) {
        putDate(sensors, "lastSeen", *lastSeen);
    }
    Object& alerts = line["alerts"] = Object::object();
    for (const auto& [figure, level] : gradeSnapshot(snapshot, thresholds)) {
        alerts[std::string(figureName(figure))] = alertLevelName(level);
    }
    return line.dump(-1, ' ', false, Object::error_handler_t::replace) + "\n";
}

}  // namespace orrelin::monitor
