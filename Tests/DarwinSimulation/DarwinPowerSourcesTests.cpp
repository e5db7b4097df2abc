// The battery sampler on the simulated Mac, through IOKit's power-source snapshot, list and
// descriptions: the machines of the battery tables (laptops discharging, charging and full, a
// UPS beside the battery, a desktop), values of the wrong type, and a Mac without power-source
// information. Every snapshot and list is released exactly once; a description never is.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrrelinCore/Samplers/BatterySampler.hpp"
#include "OrrelinPlatform/PowerSources.hpp"
#include "SimulatedMacTest.hpp"
#include "TextCases.hpp"

namespace orrelin::darwin_simulation {
namespace {

// The values under the keys the platform names.
Value text(const char* value) {
    // Made a string first, so that it is stored as a text: a bare pointer would also convert to
    // bool, and a Value can hold a truth.
    return std::string(value);
}
Value number(std::int64_t value) {
    // The wrapper names the kind, which keeps whole numbers apart from Floating and from truth
    // values.
    return Integer{value};
}

// Builds a present internal battery with six keys and appends the keys in more. Nothing is
// replaced, so a key already in the base list would appear twice; a test that needs another type
// or no capacity writes its Description out instead.
Description internalBattery(std::int64_t current, std::int64_t maximum, Description more = {}) {
    Description keys{{"Type", text("InternalBattery")},     {"Transport Type", text("Internal")},
                     {"Name", text("InternalBattery-0")},   {"Is Present", true},
                     {"Current Capacity", number(current)}, {"Max Capacity", number(maximum)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

class DarwinPowerSourcesTests : public SimulatedMacTest {};

// Samples each machine twice with one sampler, so that a second read into used storage has to give
// the same answer as the first.
TEST_F(DarwinPowerSourcesTests, TheBatteryOfEachMachine) {
    struct Row {
        const char* label;
        std::vector<std::optional<Description>> sources;
        std::optional<BatteryStatus> expected;
    };
    // BatteryStatus takes the percentage, charging, on mains, charged, the minutes left and the
    // health. The minutes come from "Time to Empty" on battery (245) and from "Time to Full
    // Charge" while charging (90, although the other key says 0). An estimate of -1 gives none,
    // and neither does the 0 of a full battery. The percentage is rounded: 2 of 3 is 66.7, so 67.
    // A UPS is passed over wherever it stands in the list, even when it is the sole source.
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
        // One snapshot for each sample, also when there turns out to be no source.
        EXPECT_EQ(calls("IOPSCopyPowerSourcesInfo"), 2);
    }
}

// Two outcomes are told apart: a bad type or capacity rules the source out and the search goes on,
// while any other bad value falls back to false or absent and the battery still counts.
TEST_F(DarwinPowerSourcesTests, ValuesOfTheWrongTypeFallBack) {
    struct Row {
        const char* label;
        std::vector<std::optional<Description>> sources;
        std::optional<BatteryStatus> expected;
    };
    // Nothing is converted between kinds: 50.0 is no capacity, the number 1 is not true, and "245"
    // is no time. Where a second source follows, it shows that the search did not stop at the bad
    // one. A maximum of 0 could not be divided by, so that source is skipped and the 90 of the
    // next is reported.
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
        // A good battery is there in both rows, so its absence from the result can come only from
        // the failing call.
        machine().power.sources = {internalBattery(50, 100)};
        machine().power.infoFails = row.infoFails;
        machine().power.listFails = row.listFails;
        auto sources = platform::machinePowerSources();
        // No list at all, which differs from the present but empty list of a Mac without power
        // sources.
        EXPECT_FALSE(sources->copyPowerSources());
        EXPECT_EQ(BatterySampler(sources).sample(), std::nullopt);
    }
}

// Looks below the sampler, at what the platform layer itself hands on.
TEST_F(DarwinPowerSourcesTests, TheDescriptionsKeepTheKeysAndValues) {
    machine().power.sources = {internalBattery(
        57, 100, {{"Power Source State", text("Battery Power")}, {"Time to Empty", number(-1)}})};
    auto sources = platform::machinePowerSources();
    const auto list = sources->copyPowerSources();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    ASSERT_TRUE((*list)[0]);
    // Refers into list, which therefore has to outlive it.
    const platform::PowerSourceDescription& description = *(*list)[0];
    struct Row {
        const char* key;
        platform::PowerSourceValue value;
    };
    // The values are spelled with their exact types, because two variants are equal only when they
    // hold the same alternative: a truth handed on as the number 1 would fail. The -1 is kept as
    // it is, since reading it as no estimate is left to the sampler.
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
        // find gives a null pointer for a key that is not there, so each result is checked before
        // it is followed.
        const platform::PowerSourceValue* value = description.find(row.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, row.value);
    }
    // Six keys from internalBattery and two added make 8, so nothing was added or listed twice.
    EXPECT_EQ(description.size(), std::size(rows));
}

// The texts of a description (the type, the state, the health, the name, the transport) come
// through whole whichever way Core Foundation hands them out: directly when it has the bytes,
// else converted into a buffer large enough for any text of that length.
TEST_F(DarwinPowerSourcesTests, EveryTextIsReadWholeEitherWay) {
    const char* const textKeys[] = {"Type", "Power Source State", "BatteryHealth", "Name",
                                    "Transport Type"};
    for (const TextCase& row : textCases()) {
        SCOPED_TRACE(row.label);
        freshMachine();
        // Chooses how the simulated strings are stored, and with it whether their bytes can be
        // handed out directly.
        machine().strings = row.storage;
        // Written out rather than taken from internalBattery, because the type, name and transport
        // must carry the row's text too. The capacities are numbers and take no part in the count
        // of conversions.
        Description description{{"Current Capacity", number(50)}, {"Max Capacity", number(100)}};
        for (const char* key : textKeys) {
            description.emplace_back(key, row.text);
        }
        machine().power.sources = {description};
        auto sources = platform::machinePowerSources();
        const auto list = sources->copyPowerSources();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 1u);
        ASSERT_TRUE((*list)[0]);
        for (const char* key : textKeys) {
            SCOPED_TRACE(key);
            const platform::PowerSourceValue* value = (*list)[0]->find(key);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, platform::PowerSourceValue(row.text));
        }
        // Bytes handed out directly are taken as they are; the others are converted, each once.
        EXPECT_EQ(calls("CFStringGetCString"),
                  row.direct ? 0 : static_cast<int>(std::size(textKeys)));
    }
}

// A text Core Foundation cannot give as UTF-8 (a lone surrogate) is no text; the rest of the
// description is read as usual.
TEST_F(DarwinPowerSourcesTests, ATextThatCannotBeConvertedIsAbsentAlone) {
    struct Row {
        const char* label;
        const char* key;
        std::optional<BatteryStatus> expected;
    };
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow. The readable
    // "Good" in front shows that no part of such a text is kept.
    const std::string loneSurrogate = "Good\xED\xA0\x80";
    // Each row spoils one text and leaves the others. Without the health the estimate of 245
    // stays, the name does not enter the status, and without a type the source no longer counts as
    // a battery.
    const Row rows[] = {
        {"the health", "BatteryHealth", BatteryStatus(57, false, false, false, 245)},
        {"the name", "Name", BatteryStatus(57, false, false, false, 245, "Good")},
        {"the type: no longer an internal battery", "Type", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        Description description = internalBattery(57, 100,
                                                  {{"Power Source State", text("Battery Power")},
                                                   {"Time to Empty", number(245)},
                                                   {"BatteryHealth", text("Good")}});
        for (auto& [key, value] : description) {
            if (key == row.key) {
                value = loneSurrogate;
            }
        }
        machine().power.sources = {description};
        auto sources = platform::machinePowerSources();
        const auto list = sources->copyPowerSources();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 1u);
        ASSERT_TRUE((*list)[0]);
        const platform::PowerSourceValue* value = (*list)[0]->find(row.key);
        ASSERT_NE(value, nullptr);
        // The key is still found but holds no value, unlike a key the description lacks, for which
        // find returns null.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(*value));
        const platform::PowerSourceValue* capacity = (*list)[0]->find("Current Capacity");
        ASSERT_NE(capacity, nullptr);
        // A neighbouring value shows that the rest of the description survived the failed text.
        EXPECT_EQ(*capacity, platform::PowerSourceValue(std::int64_t{57}));
        EXPECT_EQ(BatterySampler(sources).sample(), row.expected);
    }
}

// One laptop read again and again: the time estimate and the health are optional keys, and a
// read finds only what the description holds now, never a value of an earlier read.
TEST_F(DarwinPowerSourcesTests, KeysThatDisappearAreGoneFromTheNextRead) {
    struct Step {
        const char* label;
        Description description;
        std::optional<BatteryStatus> expected;
        bool hasEstimateAndHealth;
    };
    // The values differ from step to step, so one left over from an earlier read could not pass
    // for a new one. The second and last steps lack the optional keys straight after a step that
    // had them.
    const Step steps[] = {
        {"estimate and health known",
         internalBattery(57, 100,
                         {{"Power Source State", text("Battery Power")},
                          {"Time to Empty", number(245)},
                          {"BatteryHealth", text("Good")}}),
         BatteryStatus(57, false, false, false, 245, "Good"), true},
        {"estimate and health gone",
         internalBattery(55, 100, {{"Power Source State", text("Battery Power")}}),
         BatteryStatus(55, false, false, false), false},
        {"both back, with other values",
         internalBattery(53, 100,
                         {{"Power Source State", text("Battery Power")},
                          {"Time to Empty", number(200)},
                          {"BatteryHealth", text("Fair")}}),
         BatteryStatus(53, false, false, false, 200, "Fair"), true},
        {"gone again", internalBattery(52, 100), BatteryStatus(52, false, false, false), false},
    };
    // Made once, outside the loop, and the machine is not renewed between steps: storage that is
    // reused from read to read is what this test is about.
    auto sources = platform::machinePowerSources();
    BatterySampler sampler(sources);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        machine().power.sources = {step.description};
        EXPECT_EQ(sampler.sample(), step.expected);
        // A second read, past the sampler, to see the keys themselves and not just the status made
        // from them.
        const auto list = sources->copyPowerSources();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 1u);
        ASSERT_TRUE((*list)[0]);
        for (const char* key : {"Time to Empty", "BatteryHealth"}) {
            SCOPED_TRACE(key);
            EXPECT_EQ((*list)[0]->find(key) != nullptr, step.hasEstimateAndHealth);
        }
        // The sizes go 9, 7, 9 and 6, so a key left behind would show in the count even if its
        // name were not looked up.
        EXPECT_EQ((*list)[0]->size(), step.description.size());
    }
}

// A list of sources that grows and shrinks between reads: each read has as many sources as
// the list has now, each with its own description.
TEST_F(DarwinPowerSourcesTests, AListThatShrinksLeavesNothingBehind) {
    const Description ups{{"Type", text("UPS")},
                          {"Name", text("Back-UPS")},
                          {"Current Capacity", number(10)},
                          {"Max Capacity", number(100)}};
    struct Step {
        const char* label;
        std::vector<std::optional<Description>> sources;
        std::vector<std::optional<std::string>> names;  // per source; absent: no description
        std::optional<BatteryStatus> expected;
    };
    // The list goes through 2, 1, 2, 1 and 0 sources, and the battery moves between the second
    // place and the first, so a description left in its old place would show by its name. A source
    // without a description keeps its place in the list as an empty entry, and does not shorten
    // it.
    const Step steps[] = {
        {"a UPS and the battery",
         {ups, internalBattery(80, 100)},
         {"Back-UPS", "InternalBattery-0"},
         BatteryStatus(80, false, false, false)},
        {"the battery alone",
         {internalBattery(60, 100)},
         {"InternalBattery-0"},
         BatteryStatus(60, false, false, false)},
        {"both again",
         {ups, internalBattery(59, 100)},
         {"Back-UPS", "InternalBattery-0"},
         BatteryStatus(59, false, false, false)},
        {"one source without a description", {std::nullopt}, {std::nullopt}, std::nullopt},
        {"none", {}, {}, std::nullopt},
    };
    auto sources = platform::machinePowerSources();
    BatterySampler sampler(sources);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        machine().power.sources = step.sources;
        EXPECT_EQ(sampler.sample(), step.expected);
        const auto list = sources->copyPowerSources();
        // Holds for the last step as well: no sources is an empty list, not a missing one.
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), step.names.size());
        for (std::size_t i = 0; i < step.names.size(); ++i) {
            SCOPED_TRACE(i);
            // Compared before either side is opened, as a source may have no description to
            // search.
            ASSERT_EQ((*list)[i].has_value(), step.names[i].has_value());
            if (step.names[i]) {
                const platform::PowerSourceValue* name = (*list)[i]->find("Name");
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(*name, platform::PowerSourceValue(*step.names[i]));
            }
        }
    }
}

// Sources that go away while a read is under way: the read sees the snapshot it took, whole,
// and the next read sees the shorter list.
TEST_F(DarwinPowerSourcesTests, AListThatShrinksDuringAReadKeepsToItsSnapshot) {
    const Description ups{{"Type", text("UPS")},
                          {"Name", text("Back-UPS")},
                          {"Current Capacity", number(10)},
                          {"Max Capacity", number(100)}};
    machine().power.sources = {ups, internalBattery(80, 100)};
    machine().power.afterSnapshot = [] {
        // Runs once the snapshot has been taken but before the read is over, so the machine's list
        // is already shorter while the sources are still being described.
        machine().power.sources = {internalBattery(60, 100)};
        machine().power.afterSnapshot = {};
    };
    auto sources = platform::machinePowerSources();
    struct Read {
        const char* label;
        std::vector<std::string> names;
    };
    // The first read must give both names although the UPS has gone by the time it ends. The
    // second takes a new snapshot and finds the battery alone.
    const Read reads[] = {
        {"the read during which the UPS goes", {"Back-UPS", "InternalBattery-0"}},
        {"the next read", {"InternalBattery-0"}},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.label);
        const auto list = sources->copyPowerSources();
        ASSERT_TRUE(list);
        // Guards the indexing below, and would catch a read that mixed the old count with the new
        // list.
        ASSERT_EQ(list->size(), read.names.size());
        for (std::size_t i = 0; i < read.names.size(); ++i) {
            ASSERT_TRUE((*list)[i]);
            const platform::PowerSourceValue* name = (*list)[i]->find("Name");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(*name, platform::PowerSourceValue(read.names[i]));
        }
    }
    // A third read, through the sampler: it reports the 60 of the new list, not the 80 the first
    // snapshot held.
    EXPECT_EQ(BatterySampler(sources).sample(), BatteryStatus(60, false, false, false));
}

}  // namespace
}  // namespace orrelin::darwin_simulation
