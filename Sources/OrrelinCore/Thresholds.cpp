// Grading against threshold rules, and the rules' JSON form.
#include "OrrelinCore/Thresholds.hpp"

#include <string>

#include <nlohmann/json.hpp>

namespace orrelin {
namespace {

using nlohmann::json;

[[noreturn]] void throwWrongType(const char* name, const char* expected, const json& member) {
    const std::string message = std::string("member \"") + name + "\" must be " + expected +
                                ", but is " + member.type_name();
    throw json::type_error::create(302, message, &member);
}

// The JSON types are checked here rather than left to get<>(), whose strictness depends on the
// target type and the library version: get<float>() or get<int>() turns true into 1, and a
// stored rule with a boolean limit is a damaged rule, not a limit of 1. The check also names the
// member in the error. json::at throws out_of_range for a missing member and type_error when
// `object` is no object.
bool booleanMember(const json& object, const char* name) {
    const json& member = object.at(name);
    if (!member.is_boolean()) {
        throwWrongType(name, "a boolean", member);
    }
    return member.get<bool>();
}

double numberMember(const json& object, const char* name) {
    const json& member = object.at(name);
    if (!member.is_number()) {
        throwWrongType(name, "a number", member);
    }
    return member.get<double>();
}

}  // namespace

AlertLevel ThresholdRule::level(double value, bool lowIsBad) const {
    if (!enabled) {
        return AlertLevel::none;
    }
    // Every comparison with not-a-number is false, which is what makes a not-a-number value or
    // limit never trigger.
    const auto reaches = [&](double limit) { return lowIsBad ? value <= limit : value >= limit; };
    if (reaches(critical)) {
        return AlertLevel::critical;
    }
    if (reaches(warning)) {
        return AlertLevel::warning;
    }
    return AlertLevel::none;
}

void to_json(nlohmann::json& value, const ThresholdRule& rule) {
    value = json::object();
    value["enabled"] = rule.enabled;
    value["warning"] = rule.warning;
    value["critical"] = rule.critical;
}

void from_json(const nlohmann::json& value, ThresholdRule& rule) {
    // Everything is read before anything is stored, so a failure leaves the rule as it was.
    const bool enabled = booleanMember(value, "enabled");
    const double warning = numberMember(value, "warning");
    const double critical = numberMember(value, "critical");
    rule = ThresholdRule{enabled, warning, critical};
}

}  // namespace orrelin
