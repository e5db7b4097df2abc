/*
 * Maps sensor groups to their feed text and back, and picks a key's group by prefix.
 */
#include "OrrelinCore/Samplers/SensorGroup.hpp"

namespace orrelin {

std::string_view rawValue(SensorGroup group) {
    switch (group) {
        case SensorGroup::cpu:
            return "CPU";
        case SensorGroup::gpu:
            return "GPU";
        case SensorGroup::memory:
            return "Memory";
        case SensorGroup::storage:
            return "SSD";
        case SensorGroup::battery:
            return "Battery";
        case SensorGroup::wireless:
            return "Wi-Fi";
        case SensorGroup::enclosure:
            return "Enclosure";
        case SensorGroup::airflow:
            return "Airflow";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return {};
}

std::optional<SensorGroup> sensorGroupFromRawValue(std::string_view raw) {
    // Searching through rawValue keeps both directions in step; a group left out of
    // allSensorGroups would never be found here.
    for (SensorGroup group : allSensorGroups) {
        if (rawValue(group) == raw) {
            return group;
        }
    }
    return std::nullopt;
}

std::optional<SensorGroup> SensorClassifier::group(std::string_view key, Table table) {
    // With the default table "Ts0P" fails seven rows, then matches "Ts" and gives enclosure.
    for (const Row& row : table) {
        if (key.starts_with(row.prefix)) {
            return row.group;
        }
    }
    return std::nullopt;
}

}  // namespace orrelin
