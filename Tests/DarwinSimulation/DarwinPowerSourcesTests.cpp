// The battery sampler on the simulated Mac, through IOKit's power-source snapshot, list and
// descriptions: the machines of the battery tables (laptops discharging, charging and full, a
// UPS beside the battery, a desktop), values of the wrong type, and a Mac without power-source
// information. Every snapshot and list is released exactly once; a description never is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/Samplers/BatterySampler.hpp"
#include "OrrelinPlatform/PowerSources.hpp"
#include "SimulatedMacTest.hpp"

namespace orrelin::darwin_simulation {
namespace {

// The values under the keys the platform names.
Value text(const char* value) {
    return std::string(value);
}
Value number(std::int64_t value) {
    return Integer{value};
}

Description internalBattery(std::int64_t current, std::int64_t maximum, Description more = {}) {
    Description keys{{"Type", text("InternalBattery")},     {"Transport Type", text("Internal")},
                     {"Name", text("InternalBattery-0")},   {"Is Present", true},
                     {"Current Capacity", number(current)}, {"Max Capacity", number(maximum)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

class DarwinPowerSourcesTests : public SimulatedMacTest {};

TEST_F(DarwinPowerSourcesTests, TheBatteryOfEachMachine) {
    struct Row {
        const char* label;
        std::vector<std::optional<Description>> sources;
        std::optional<BatteryStatus> expected;
    };
    const Row rows[] = {
        {"laptop on battery",
         {internalBattery(57, 100,
                          {{"Power Source State", text("Battery Power")},
                           {"Is Charging", false},
                           {"Is Charged", false},
                           {"Time to Empty", number(245)},
                           {"Time to Full Charge", number(-1)},
                           {"BatteryHealth", text("Good")}})},
         BatteryStatus(57, false, false, false, 245, "Good")},
        {"laptop charging",
         {internalBattery(25, 100,
                          {{"Power Source State", text("AC Power")},
                           {"Is Charging", true},
                           {"Is Charged", false},
                           {"Time to Empty", number(0)},
                           {"Time to Full Charge", number(90)},
                           {"BatteryHealth", text("Fair")}})},
         BatteryStatus(25, true, true, false, 90, "Fair")},
        {"laptop full on mains",
         {internalBattery(100, 100,
                          {{"Power Source State", text("AC Power")},
                           {"Is Charging", false},
                           {"Is Charged", true},
                           {"Time to Full Charge", number(0)},
                           {"BatteryHealth", text("Poor")}})},
         BatteryStatus(100, false, true, true, std::nullopt, "Poor")},
        {"still estimating",
         {internalBattery(
             2, 3, {{"Power Source State", text("Battery Power")}, {"Time to Empty", number(-1)}})},
         BatteryStatus(67, false, false, false)},
        {"a UPS listed before the battery",
         {Description{{"Type", text("UPS")},
                      {"Current Capacity", number(10)},
                      {"Max Capacity", number(100)},
                      {"Power Source State", text("AC Power")}},
          internalBattery(80, 100, {{"Power Source State", text("Battery Power")}})},
         BatteryStatus(80, false, false, false)},
        {"a UPS alone",
         {Description{{"Type", text("UPS")},
                      {"Current Capacity", number(10)},
                      {"Max Capacity", number(100)}}},
         std::nullopt},
        {"desktop: no power source", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().power.sources = row.sources;
        BatterySampler sampler(platform::machinePowerSources());
        EXPECT_EQ(sampler.sample(), row.expected);
        EXPECT_EQ(sampler.sample(), row.expected);  // a refill gives the same
        EXPECT_EQ(calls("IOPSCopyPowerSourcesInfo"), 2);
    }
}

TEST_F(DarwinPowerSourcesTests, ValuesOfTheWrongTypeFallBack) {
    struct Row {
        const char* label;
        std::vector<std::optional<Description>> sources;
        std::optional<BatteryStatus> expected;
    };
    const Row rows[] = {
        {"capacity as a floating number: not a battery",
         {Description{{"Type", text("InternalBattery")},
                      {"Current Capacity", Floating{50.0}},
                      {"Max Capacity", number(100)}}},
         std::nullopt},
        {"capacity as text, then a good battery",
         {Description{{"Type", text("InternalBattery")},
                      {"Current Capacity", text("50")},
                      {"Max Capacity", number(100)}},
          internalBattery(70, 100)},
         BatteryStatus(70, false, false, false)},
        {"truth values as numbers, a state of the wrong type, health as a number",
         {internalBattery(50, 100,
                          {{"Is Charging", number(1)},
                           {"Is Charged", text("true")},
                           {"Power Source State", true},
                           {"BatteryHealth", number(100)}})},
         BatteryStatus(50, false, false, false)},
        {"times as text and truth",
         {internalBattery(50, 100,
                          {{"Time to Empty", text("245")}, {"Time to Full Charge", true}})},
         BatteryStatus(50, false, false, false)},
        {"type as a truth value",
         {Description{
             {"Type", true}, {"Current Capacity", number(1)}, {"Max Capacity", number(2)}}},
         std::nullopt},
        {"capacities missing", {Description{{"Type", text("InternalBattery")}}}, std::nullopt},
        {"no description for the first source",
         {std::nullopt, internalBattery(60, 100)},
         BatteryStatus(60, false, false, false)},
        {"a maximum of 0 is skipped",
         {internalBattery(30, 0), internalBattery(90, 100)},
         BatteryStatus(90, false, false, false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().power.sources = row.sources;
        BatterySampler sampler(platform::machinePowerSources());
        EXPECT_EQ(sampler.sample(), row.expected);
    }
}

TEST_F(DarwinPowerSourcesTests, NoPowerSourceInformationIsNoBattery) {
    struct Row {
        const char* label;
        bool infoFails;
        bool listFails;
    };
    const Row rows[] = {
        {"no snapshot", true, false},
        {"no list", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().power.sources = {internalBattery(50, 100)};
        machine().power.infoFails = row.infoFails;
        machine().power.listFails = row.listFails;
        auto sources = platform::machinePowerSources();
        EXPECT_FALSE(sources->copyPowerSources());
        EXPECT_EQ(BatterySampler(sources).sample(), std::nullopt);
    }
}

TEST_F(DarwinPowerSourcesTests, TheDescriptionsKeepTheKeysAndValues) {
    machine().power.sources = {internalBattery(
        57, 100, {{"Power Source State", text("Battery Power")}, {"Time to Empty", number(-1)}})};
    auto sources = platform::machinePowerSources();
    const auto list = sources->copyPowerSources();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    ASSERT_TRUE((*list)[0]);
    const platform::PowerSourceDescription& description = *(*list)[0];
    struct Row {
        const char* key;
        platform::PowerSourceValue value;
    };
    const Row rows[] = {
        {"Type", std::string("InternalBattery")},
        {"Transport Type", std::string("Internal")},
        {"Name", std::string("InternalBattery-0")},
        {"Is Present", true},
        {"Current Capacity", std::int64_t{57}},
        {"Max Capacity", std::int64_t{100}},
        {"Power Source State", std::string("Battery Power")},
        {"Time to Empty", std::int64_t{-1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const platform::PowerSourceValue* value = description.find(row.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, row.value);
    }
    EXPECT_EQ(description.size(), std::size(rows));
}

}  // namespace
}  // namespace orrelin::darwin_simulation
