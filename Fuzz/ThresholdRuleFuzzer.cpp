// The threshold-rule reader on any JSON text: reading either gives a rule or throws the JSON
// library's error with the rule left as it was, and a rule that was read writes back to JSON
// that reads as an equal rule. Grading never fails, whatever the rule and value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "Check.hpp"
#include "OrrelinCore/Thresholds.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) {
        return 0;
    }
    // A sentinel that no document can produce: a limit that is not a number, and negative zero.
    orrelin::ThresholdRule rule{true, std::numeric_limits<double>::quiet_NaN(), -0.0};
    try {
        orrelin::from_json(document, rule);
    } catch (const nlohmann::json::exception&) {
        // A rule that fails to read is left exactly as it was.
        ORRELIN_FUZZ_CHECK(rule.enabled && std::isnan(rule.warning) && rule.critical == 0 &&
                           std::signbit(rule.critical));
        return 0;
    }
    nlohmann::json written;
    orrelin::to_json(written, rule);
    const auto text = written.dump();
    orrelin::ThresholdRule reread;
    orrelin::from_json(nlohmann::json::parse(text), reread);
    ORRELIN_FUZZ_CHECK(reread == rule);
    for (double value : {rule.warning, rule.critical, 0.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        for (bool lowIsBad : {false, true}) {
            const auto level = rule.level(value, lowIsBad);
            ORRELIN_FUZZ_CHECK(orrelin::alertLevelFromRawValue(orrelin::rawValue(level)) == level);
            ORRELIN_FUZZ_CHECK(rule.enabled || level == orrelin::AlertLevel::none);
        }
    }
    return 0;
}
