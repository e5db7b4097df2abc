// Threshold rules that grade a measured value (a temperature, a load, a charge) as none, warning
// or critical against two limits, and the rule's JSON form so that a display can store the rules
// its user set and restore them later.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace orrelin {

// How serious a graded value is. Levels compare by their raw values: none < warning < critical.
enum class AlertLevel : std::int64_t { none = 0, warning = 1, critical = 2 };

// The level's raw value: 0, 1 or 2.
[[nodiscard]] constexpr std::int64_t rawValue(AlertLevel level) {
    return static_cast<std::int64_t>(level);
}

// The level whose raw value is `raw`, or absent for any integer outside 0 to 2.
[[nodiscard]] constexpr std::optional<AlertLevel> alertLevelFromRawValue(std::int64_t raw) {
    if (raw < rawValue(AlertLevel::none) || raw > rawValue(AlertLevel::critical)) {
        return std::nullopt;
    }
    return static_cast<AlertLevel>(raw);
}

// Two inclusive limits on one measured value. The limits are not checked against each other:
// with them in reverse order the critical limit, which is tested first, wins everywhere.
// Equality compares the limits as floats, so a rule with a not-a-number limit equals no rule.
// The default rule is disabled.
struct ThresholdRule {
    bool enabled = false;  // a disabled rule grades every value as none
    double warning = 0;    // the value becomes a warning at this limit
    double critical = 0;   // the value becomes critical at this limit

    // Grades `value`: critical when it reaches the critical limit, else warning when it reaches
    // the warning limit, else none. Reaching means at or above a limit when high values are bad,
    // at or below when `lowIsBad`. Not-a-number reaches no limit, and a not-a-number limit is
    // never reached; a disabled rule always gives none.
    [[nodiscard]] AlertLevel level(double value, bool lowIsBad) const;

    bool operator==(const ThresholdRule&) const = default;
};

// The rule as a JSON object {"enabled": boolean, "warning": number, "critical": number}. Members
// are set in that order, but nlohmann::json keeps object members sorted by name and no reader
// relies on their order. A not-a-number or infinite limit has no JSON number and is written as
// null, which reading then rejects; rules with finite limits read back equal.
void to_json(nlohmann::json& value, const ThresholdRule& rule);

// Reads a rule strictly: the value must be an object with all three members, "enabled" a JSON
// boolean and both limits JSON numbers (integer or not), found by name in any order; other members
// are ignored. Anything else (a missing member, null, a string such as "90", a boolean limit, a
// numeric "enabled") throws nlohmann::json::out_of_range for a missing member and
// nlohmann::json::type_error otherwise, and leaves `rule` unchanged. These are the JSON library's
// own errors, for the caller that asked it to read a document; nothing else in the library throws.
void from_json(const nlohmann::json& value, ThresholdRule& rule);

}  // namespace orrelin
