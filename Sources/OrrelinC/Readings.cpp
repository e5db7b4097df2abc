// The sensor readings as C records.
#include "OrrelinC/internal/Readings.hpp"

#include <string>

#include "OrrelinCore/Samplers/SensorGroup.hpp"

namespace orrelin::c {
namespace {

// A text the driver may not give: NULL for none, as the C records say.
const char* textOrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

std::int64_t microsecondsSinceEpoch(Date date) {
    return date.time_since_epoch().count();
}

std::vector<orrelin_temperature_reading> temperatureRecords(
    const std::optional<Temperatures>& temperatures) {
    std::vector<orrelin_temperature_reading> records;
    if (!temperatures) {
        return records;
    }
    records.reserve(temperatures->readings.size());
    for (const TemperatureReading& reading : temperatures->readings) {
        // The group's raw text is a static of the library, so it outlives every record.
        records.push_back({sizeof(orrelin_temperature_reading), reading.key.c_str(),
                           static_cast<orrelin_sensor_group>(reading.group),
                           rawValue(reading.group).data(), reading.celsius,
                           textOrNull(reading.chip), textOrNull(reading.label)});
    }
    return records;
}

std::vector<orrelin_fan_reading> fanRecords(const std::optional<Fans>& fans) {
    std::vector<orrelin_fan_reading> records;
    if (!fans) {
        return records;
    }
    records.reserve(fans->readings.size());
    for (const FanReading& reading : fans->readings) {
        records.push_back({sizeof(orrelin_fan_reading), reading.index, reading.rpm,
                           reading.minimumRPM.has_value(), reading.minimumRPM.value_or(0),
                           reading.maximumRPM.has_value(), reading.maximumRPM.value_or(0),
                           textOrNull(reading.chip), textOrNull(reading.label)});
    }
    return records;
}

}  // namespace orrelin::c
