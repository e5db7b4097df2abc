// SensorGroup's raw texts and order, and the classifier's prefix table and plausible window.
#include "OrrelinCore/Samplers/SensorGroup.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace orrelin {
namespace {

TEST(SensorGroupTests, RawValuesInDeclarationOrder) {
    // The loop runs over allSensorGroups and indexes this array by the same number, so a group
    // added there needs its text here at the same position.
    const char* raw[] = {"CPU", "GPU", "Memory", "SSD", "Battery", "Wi-Fi", "Enclosure", "Airflow"};
    for (std::size_t i = 0; i < allSensorGroups.size(); ++i) {
        SCOPED_TRACE(raw[i]);
        // The enumerators count up from zero without gaps, so a group's numeric value is also its
        // index in allSensorGroups.
        EXPECT_EQ(static_cast<std::size_t>(allSensorGroups[i]), i);
        EXPECT_EQ(rawValue(allSensorGroups[i]), raw[i]);
        EXPECT_EQ(sensorGroupFromRawValue(raw[i]), allSensorGroups[i]);
    }
}

TEST(SensorGroupTests, RawValueMustMatchExactly) {
    // These differ from a real text by case, a hyphen or a space, or use the enumerator's name:
    // storage is written "SSD", so "storage" is refused as well.
    for (const char* text : {"cpu", "WiFi", "CPU ", " CPU", "", "ssd", "Storage", "storage"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(sensorGroupFromRawValue(text), std::nullopt);
    }
}

TEST(SensorGroupTests, OrderFollowsDeclaration) {
    EXPECT_LT(SensorGroup::cpu, SensorGroup::airflow);
    EXPECT_LT(SensorGroup::storage, SensorGroup::battery);
    EXPECT_FALSE(SensorGroup::enclosure < SensorGroup::wireless);
    for (std::size_t i = 0; i < allSensorGroups.size(); ++i) {
        for (std::size_t j = 0; j < allSensorGroups.size(); ++j) {
            // Comparing all index pairs includes i equal to j, where a group must not be less than
            // itself.
            EXPECT_EQ(allSensorGroups[i] < allSensorGroups[j], i < j) << i << " " << j;
        }
    }
}

TEST(SensorClassifierTests, CurrentTableClassifiesByCaseSensitivePrefix) {
    struct Row {
        const char* key;
        std::optional<SensorGroup> group;
    };
    using enum SensorGroup;
    const Row rows[] = {
        {"TC0P", cpu},          {"TCXC", cpu},       {"TG0D", gpu},      {"TM0S", memory},
        {"Tm0P", memory},       {"TH0a", storage},   {"TB1T", battery},  {"TW0P", wireless},
        {"Ts0S", enclosure},    {"TA0V", airflow},   {"Ta0P", airflow},  {"Tc0x", std::nullopt},
        {"TS0P", std::nullopt},  // enclosure is lower-case s only
        {"tC0P", std::nullopt}, {"T", std::nullopt}, {"", std::nullopt}, {"FNum", std::nullopt},
        {"TZ0P", std::nullopt},
    };
    // The call without a table must agree with the one given the current table, so both are
    // checked on the same keys.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(SensorClassifier::group(row.key, SensorClassifier::current()), row.group);
        EXPECT_EQ(SensorClassifier::group(row.key), row.group);
    }
}

TEST(SensorClassifierTests, FirstMatchingRowDecides) {
    using SensorClassifier::Row;
    // "TC0P" begins with both prefixes, and the same two rows in opposite order give different
    // groups. The longer prefix does not win by itself, so a narrow row must stand before a
    // broader one that covers it.
    const Row broadFirst[] = {{"T", SensorGroup::airflow}, {"TC", SensorGroup::cpu}};
    const Row narrowFirst[] = {{"TC", SensorGroup::cpu}, {"T", SensorGroup::airflow}};
    EXPECT_EQ(SensorClassifier::group("TC0P", broadFirst), SensorGroup::airflow);
    EXPECT_EQ(SensorClassifier::group("TC0P", narrowFirst), SensorGroup::cpu);
    // An empty table matches nothing, and there is no fallback to the current one.
    EXPECT_EQ(SensorClassifier::group("TC0P", SensorClassifier::Table{}), std::nullopt);
}

TEST(SensorClassifierTests, PlausibleStrictlyBetweenOneAnd125) {
    struct Row {
        double celsius;
        bool plausible;
    };
    // The nextafter values are the closest doubles inside each bound. Accepting them while
    // refusing 1.0 and 125.0 shows that both ends are exclusive with no margin. NaN needs its own
    // row because any ordered comparison with it is false, so a test written as "refuse if too low
    // or too high" would let it through.
    const Row rows[] = {
        {1.0, false},
        {125.0, false},
        {1.5, true},
        {124.9, true},
        {std::nextafter(1.0, 2.0), true},
        {std::nextafter(125.0, 0.0), true},
        {-5.0, false},
        {0.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.celsius);
        EXPECT_EQ(isPlausibleTemperature(row.celsius), row.plausible);
    }
}

}  // namespace
}  // namespace orrelin
