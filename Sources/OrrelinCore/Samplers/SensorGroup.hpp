// The eight temperature sensor groups, and the classifier that assigns SMC temperature keys to
// them by name prefix and judges whether a reading is a believable temperature.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace orrelin {

// Ordered by declaration: a group compares less than the groups declared after it.
enum class SensorGroup { cpu, gpu, memory, storage, battery, wireless, enclosure, airflow };

// Every group, in group order.
inline constexpr std::array<SensorGroup, 8> allSensorGroups{
    SensorGroup::cpu,     SensorGroup::gpu,      SensorGroup::memory,    SensorGroup::storage,
    SensorGroup::battery, SensorGroup::wireless, SensorGroup::enclosure, SensorGroup::airflow};

// The group's text in the feed file: "CPU", "GPU", "Memory", "SSD", "Battery", "Wi-Fi",
// "Enclosure", "Airflow".
[[nodiscard]] std::string_view rawValue(SensorGroup group);

// The group whose raw text equals `raw` exactly (case-sensitive, nothing trimmed), or absent.
[[nodiscard]] std::optional<SensorGroup> sensorGroupFromRawValue(std::string_view raw);

namespace SensorClassifier {

struct Row {
    std::string_view prefix;  // case-sensitive prefix of an SMC key name
    SensorGroup group;
};

// A classification table: rows are tried in order and the first matching prefix decides.
using Table = std::span<const Row>;

// The key prefixes of Intel Macs.
inline constexpr std::array<Row, 10> intel{{
    {"TC", SensorGroup::cpu},
    {"TG", SensorGroup::gpu},
    {"TM", SensorGroup::memory},
    {"Tm", SensorGroup::memory},
    {"TH", SensorGroup::storage},
    {"TB", SensorGroup::battery},
    {"TW", SensorGroup::wireless},
    {"Ts", SensorGroup::enclosure},
    {"TA", SensorGroup::airflow},
    {"Ta", SensorGroup::airflow},
}};

// The table in force for this process.
[[nodiscard]] constexpr Table current() {
    return intel;
}

// The group of the first row whose prefix begins `key`, or absent when none does.
[[nodiscard]] std::optional<SensorGroup> group(std::string_view key, Table table = current());

}  // namespace SensorClassifier
}  // namespace orrelin
