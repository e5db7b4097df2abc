/*
 * Pins down how a value is graded against a warning and a critical limit, how alert levels map to
 * raw integers, and how rules travel through JSON. The JSON tests build on rule equality, which
 * compares limits as floating-point numbers, so the round trip keeps to finite limits: a NaN limit
 * makes a rule unequal even to itself. Rejected documents are read into a rule with known
 * contents, which shows whether anything was stored before the error.
 */
#include "OrrelinCore/Thresholds.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orrelin {

// Readable failure messages; found by argument-dependent lookup, so it lives beside AlertLevel.
[[maybe_unused]] static void PrintTo(AlertLevel level, std::ostream* out) {
    static const char* const names[] = {"none", "warning", "critical"};
    const auto raw = rawValue(level);
    // The check keeps a level cast from an unlisted number from indexing past the names; 3 prints
    // as AlertLevel(3).
    if (raw >= 0 && raw <= 2) {
        *out << names[raw];
    } else {
        *out << "AlertLevel(" << raw << ")";
    }
}

namespace {

using nlohmann::json;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The critical limit takes precedence, and reaching a limit is enough: with 80 and 95, 94.9 is a
// warning and 95 critical. When low is bad the comparison turns round, so against 20 and 10 a
// value of 10.5 is a warning and 10 critical. Ordering comparisons with NaN are false, so a NaN
// value grades none, and a NaN limit is never reached, which leaves the other limit working alone.
TEST(ThresholdRuleTests, GradesAgainstInclusiveLimitsCriticalFirst) {
    const ThresholdRule high{true, 80, 95};
    const ThresholdRule low{true, 20, 10};
    const ThresholdRule reversed{true, 95, 80};
    struct Row {
        const char* rule;
        ThresholdRule threshold;
        bool lowIsBad;
        double value;
        AlertLevel level;
    };
    const Row rows[] = {
        {"high", high, false, 79.9, AlertLevel::none},
        {"high", high, false, 80, AlertLevel::warning},
        {"high", high, false, 94.9, AlertLevel::warning},
        {"high", high, false, 95, AlertLevel::critical},
        {"high", high, false, 120, AlertLevel::critical},
        {"high", high, false, inf, AlertLevel::critical},
        {"high", high, false, nan, AlertLevel::none},
        {"high, graded low-is-bad", high, true, 120, AlertLevel::none},
        {"high, graded low-is-bad", high, true, 50, AlertLevel::critical},
        {"low", low, true, 50, AlertLevel::none},
        {"low", low, true, 20, AlertLevel::warning},
        {"low", low, true, 10.5, AlertLevel::warning},
        {"low", low, true, 10, AlertLevel::critical},
        {"low", low, true, 0, AlertLevel::critical},
        {"low", low, true, -inf, AlertLevel::critical},
        {"low", low, true, nan, AlertLevel::none},
        {"reversed", reversed, false, 85, AlertLevel::critical},
        {"reversed", reversed, false, 99, AlertLevel::critical},
        {"reversed", reversed, false, 79.9, AlertLevel::none},
        {"no warning limit", {true, nan, 95}, false, 90, AlertLevel::none},
        {"no warning limit", {true, nan, 95}, false, 96, AlertLevel::critical},
        {"no critical limit", {true, 80, nan}, false, 1000, AlertLevel::warning},
        {"no critical limit, low-is-bad", {true, 20, nan}, true, -1000, AlertLevel::warning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.rule << " at " << row.value);
        EXPECT_EQ(row.threshold.level(row.value, row.lowIsBad), row.level);
        // Disabling wins over the value, even where the row expects critical.
        ThresholdRule disabled = row.threshold;
        disabled.enabled = false;
        EXPECT_EQ(disabled.level(row.value, row.lowIsBad), AlertLevel::none);
    }

    // With the limits reversed, the warning band is empty.
    for (double value = 0; value <= 130; value += 0.25) {
        // A value that reaches the warning limit of 95 has already passed 80 and is critical.
        // Steps of 0.25 are exact in binary, so the loop lands on both limits themselves.
        EXPECT_NE(reversed.level(value, false), AlertLevel::warning) << value;
    }
}

TEST(ThresholdRuleTests, EqualWhenAllFieldsAreEqualAsFloats) {
    const ThresholdRule rule{true, 80, 95};
    EXPECT_EQ(rule, (ThresholdRule{true, 80, 95}));
    // The two zeros differ in their sign bit yet are equal as numbers, so comparing the bytes of a
    // rule would fail here.
    EXPECT_EQ((ThresholdRule{true, 0.0, 95}), (ThresholdRule{true, -0.0, 95}));
    EXPECT_NE(rule, (ThresholdRule{false, 80, 95}));
    EXPECT_NE(rule, (ThresholdRule{true, 81, 95}));
    EXPECT_NE(rule, (ThresholdRule{true, 80, 96}));
    const ThresholdRule undefinedLimit{true, nan, 95};
    // The same object stands on both sides, so a shortcut that called identical addresses equal
    // would break this.
    EXPECT_NE(undefinedLimit, undefinedLimit);
}

TEST(AlertLevelTests, RawValuesAndOrder) {
    struct Row {
        std::int64_t raw;
        std::optional<AlertLevel> level;
    };
    // The extremes catch a conversion that narrows before it checks the range: the smallest 64-bit
    // value cut to 32 bits is 0, which would pass as none.
    const Row rows[] = {
        {std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {-1, std::nullopt},
        {0, AlertLevel::none},
        {1, AlertLevel::warning},
        {2, AlertLevel::critical},
        {3, std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(alertLevelFromRawValue(row.raw), row.level);
        if (row.level) {
            EXPECT_EQ(rawValue(*row.level), row.raw);
        }
    }
    EXPECT_LT(AlertLevel::none, AlertLevel::warning);
    EXPECT_LT(AlertLevel::warning, AlertLevel::critical);
    EXPECT_FALSE(AlertLevel::critical < AlertLevel::critical);
}

TEST(ThresholdRuleJSONTests, WritesThreeTypedMembers) {
    const json written = ThresholdRule{true, 70, 90.5};
    EXPECT_EQ(written, json::parse(R"({"enabled": true, "warning": 70, "critical": 90.5})"));
    EXPECT_TRUE(written.at("enabled").is_boolean());
}

// Equality after a trip through text means the digits written identify the exact double, from the
// smallest positive one, 5e-324, to the largest, and for 0.1 and 1.0 / 3, which binary can only
// approximate.
TEST(ThresholdRuleJSONTests, RulesWithFiniteLimitsReadBackEqual) {
    const ThresholdRule rules[] = {
        {true, 80, 95},
        {false, -40.25, 0.1},
        {true, 5e-324, std::numeric_limits<double>::max()},
        {true, -std::numeric_limits<double>::max(), 1.0 / 3},
    };
    for (const ThresholdRule& rule : rules) {
        const std::string text = json(rule).dump();
        SCOPED_TRACE(text);
        EXPECT_EQ(json::parse(text).get<ThresholdRule>(), rule);
    }
}

TEST(ThresholdRuleJSONTests, ReadsMembersByNameInAnyOrder) {
    struct Row {
        const char* text;
        ThresholdRule rule;
    };
    // The library parses 18446744073709551615 as an unsigned and -9223372036854775808 as a signed
    // integer, so reading a limit has to convert from integers as well as from floating point.
    const Row rows[] = {
        {R"({"critical": 90, "enabled": true, "warning": 70})", {true, 70, 90}},
        {R"({"enabled": false, "warning": -5.5, "critical": 1e3, "note": "ignored"})",
         {false, -5.5, 1000}},
        {R"({"enabled": true, "warning": 18446744073709551615, "critical": -9223372036854775808})",
         {true, 18446744073709551615.0, -9223372036854775808.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(json::parse(row.text).get<ThresholdRule>(), row.rule);
    }
}

TEST(ThresholdRuleJSONTests, RejectsIncompleteOrMistypedRulesWhole) {
    struct Row {
        const char* text;
        const char* error;
    };
    // "enabled" and "warning" are valid wherever a later member is wrong, so a reader that stores
    // members as it goes leaves its traces in the target.
    const Row rows[] = {
        {R"({"warning": 70, "critical": 90})", "out_of_range"},
        {R"({"enabled": true, "critical": 90})", "out_of_range"},
        {R"({"enabled": true, "warning": 70})", "out_of_range"},
        {R"({"enabled": true, "warning": 70, "Critical": 90})", "out_of_range"},
        {R"({"enabled": null, "warning": 70, "critical": 90})", "type_error"},
        {R"({"enabled": 1, "warning": 70, "critical": 90})", "type_error"},
        {R"({"enabled": "true", "warning": 70, "critical": 90})", "type_error"},
        {R"({"enabled": true, "warning": "70", "critical": 90})", "type_error"},
        {R"({"enabled": true, "warning": 70, "critical": "90"})", "type_error"},
        {R"({"enabled": true, "warning": 70, "critical": null})", "type_error"},
        {R"({"enabled": true, "warning": 70, "critical": false})", "type_error"},
        {R"({"enabled": true, "warning": 70, "critical": [90]})", "type_error"},
        {R"({"enabled": true, "warning": 70, "critical": {"value": 90}})", "type_error"},
        {R"([true, 70, 90])", "type_error"},
        {R"(null)", "type_error"},
        {R"("rule")", "type_error"},
    };
    // Differs from the values in the rows, so a partial store shows: with a critical of "90", a
    // reader that assigned at once would leave true, 70 and -2.
    const ThresholdRule untouched{false, -1, -2};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const json document = json::parse(row.text);
        ThresholdRule rule = untouched;
        // Stays "none" when nothing is thrown, which matches no row, so a document accepted by
        // mistake fails.
        std::string error = "none";
        try {
            document.get_to(rule);
        } catch (const json::out_of_range&) {
            // A missing name, including one that differs only in case, ends up here; a wrong type,
            // or a document that is no object, ends up below.
            error = "out_of_range";
        } catch (const json::type_error&) {
            error = "type_error";
        }
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(rule, untouched);
    }
}

}  // namespace
}  // namespace orrelin
