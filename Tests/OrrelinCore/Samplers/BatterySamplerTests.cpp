// The battery sampler's rules over made-up power-source lists: which source is the battery,
// how the percentage is rounded and held in range, which remaining time is shown, and how keys
// of the wrong kind fall back to their defaults.
#include "OrrelinCore/Samplers/BatterySampler.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

using platform::PowerSourceDescription;
using platform::PowerSourceValue;
using Keys = std::vector<std::pair<std::string, PowerSourceValue>>;

// Sets just the keys it is given, so a key that a row leaves out is missing from the description.
// The tests use this for absent capacities and absent optional keys.
PowerSourceDescription describe(const Keys& keys) {
    PowerSourceDescription description;
    for (const auto& [key, value] : keys) {
        description.set(key, value);
    }
    return description;
}

// An internal battery with the given capacities and further keys.
PowerSourceDescription battery(PowerSourceValue current, PowerSourceValue maximum, Keys more = {}) {
    // The three keys that make a source usable as a battery come first, so a row states only what
    // it adds. The type is wrapped in std::string because a bare literal is a pointer, which can
    // convert to bool as well as to text, and the tests depend on the kind of a value.
    Keys keys{{"Type", std::string("InternalBattery")},
              {"Current Capacity", std::move(current)},
              {"Max Capacity", std::move(maximum)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return describe(keys);
}

// Ties one sampler to one fake list of sources. The test and the sampler hold the same fake, so a
// list stored through the fake is what the next sample() call works from. GoogleTest builds a new
// fixture for each test, so no list carries over.
class BatterySamplerTests : public ::testing::Test {
protected:
    // The list holds optionals because a source can be listed without a description; a
    // std::nullopt entry stands for that.
    std::optional<BatteryStatus> sample(std::vector<std::optional<PowerSourceDescription>> list) {
        // Assigning makes the list present even when it has no entries. The case of no list at all
        // is reached by resetting the fake directly.
        fake->sources = std::move(list);
        return sampler.sample();
    }

    // Must be declared before the sampler: members are initialised in order of declaration, and
    // the sampler is built from this pointer.
    std::shared_ptr<testing::FakePowerSources> fake = std::make_shared<testing::FakePowerSources>();
    BatterySampler sampler{fake};
};

// The percentage is current / maximum * 100, rounded and then kept within 0 to 100. A negative
// current capacity still gives a record, at 0 percent, whereas a maximum of zero or below makes
// the source unusable.
TEST_F(BatterySamplerTests, PercentageIsRoundedHalfAwayFromZeroAndClamped) {
    struct Row {
        std::int64_t current;
        std::int64_t maximum;
        std::int64_t percentage;
    };
    // Multiplying this by 100 in 64-bit integers would overflow, so its row also guards against
    // doing the whole calculation in that type.
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
    // The rows for 12.5 and 0.5 tell the rounding rule apart from rounding half to even, which
    // would give 12 and 0 instead of 13 and 1. The row for 37.5 gives 38 under both rules.
    const Row rows[] = {
        {87, 100, 87},
        {2, 3, 67},   // 66.67
        {1, 3, 33},   // 33.33
        {1, 8, 13},   // 12.5: half away from zero
        {3, 8, 38},   // 37.5
        {1, 200, 1},  // 0.5
        {1, 201, 0},  // 0.4975
        {105, 100, 100},
        {kHuge, 1, 100},  // far beyond the maximum: clamped before it becomes an integer
        {-5, 100, 0},
        {0, 100, 0},
        {45000000, 50000000, 90},  // energy figures in microwatt-hours work as well as percent
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.current << " of " << row.maximum);
        const auto status = sample({battery(row.current, row.maximum)});
        // Stops the test before the next line reads through an empty optional. The rows after a
        // failing one are then not run.
        ASSERT_TRUE(status);
        EXPECT_EQ(status->percentage, row.percentage);
    }
}

// On mains the time to full is shown, otherwise the time to empty, and one is not replaced by the
// other when it is unusable. A charged battery shows no time in either state. A time counts from 1
// to 10080 minutes, which is 7 * 24 * 60; 0, -1 and 10081 all give no value.
TEST_F(BatterySamplerTests, MinutesRemainingFollowsThePowerSource) {
    struct Row {
        const char* name;
        Keys keys;
        std::optional<std::int64_t> minutes;
    };
    const PowerSourceValue ac = std::string("AC Power");
    const PowerSourceValue onBattery = std::string("Battery Power");
    // The two largest times, 128849018820 and 5400000000, do not fit in 32 bits, so they also
    // check that minutes stay 64 bits wide up to the comparison with the limit.
    const Row rows[] = {
        {"on battery", {{"Power Source State", onBattery}, {"Time to Empty", 245}}, 245},
        {"on battery, still estimating",
         {{"Power Source State", onBattery}, {"Time to Empty", -1}},
         std::nullopt},
        {"on battery, zero", {{"Power Source State", onBattery}, {"Time to Empty", 0}}, {}},
        {"on battery, only a time to full",
         {{"Power Source State", onBattery}, {"Time to Full Charge", 40}},
         std::nullopt},
        {"plugged, charging",
         {{"Power Source State", ac},
          {"Is Charging", true},
          {"Time to Full Charge", 40},
          {"Time to Empty", 300}},
         40},
        {"plugged, not charging: charging plays no part",
         {{"Power Source State", ac}, {"Is Charging", false}, {"Time to Full Charge", 40}},
         40},
        {"plugged, still estimating",
         {{"Power Source State", ac}, {"Time to Full Charge", -1}, {"Time to Empty", 300}},
         std::nullopt},
        {"plugged, zero", {{"Power Source State", ac}, {"Time to Full Charge", 0}}, std::nullopt},
        {"charged, whatever the times say",
         {{"Power Source State", ac},
          {"Is Charged", true},
          {"Time to Full Charge", 40},
          {"Time to Empty", 300}},
         std::nullopt},
        {"charged on battery",
         {{"Power Source State", onBattery}, {"Is Charged", true}, {"Time to Empty", 300}},
         std::nullopt},
        {"no state: on battery", {{"Time to Empty", 120}, {"Time to Full Charge", 40}}, 120},
        {"state in another case is not mains",
         {{"Power Source State", std::string("ac power")}, {"Time to Empty", 120}},
         120},
        // A week is the longest estimate believed (a draw of 1 µW gives millions of hours).
        {"on battery, a week", {{"Power Source State", onBattery}, {"Time to Empty", 10080}},
         10080},
        {"on battery, beyond a week",
         {{"Power Source State", onBattery}, {"Time to Empty", 10081}},
         std::nullopt},
        {"on battery, at a microwatt",
         {{"Power Source State", onBattery}, {"Time to Empty", 128849018820}},
         std::nullopt},
        {"plugged, beyond a week",
         {{"Power Source State", ac}, {"Is Charging", true}, {"Time to Full Charge", 5400000000}},
         std::nullopt},
        {"times of the wrong kind",
         {{"Time to Empty", std::string("245")}, {"Time to Full Charge", true}},
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto status = sample({battery(50, 100, row.keys)});
        // The capacities are usable in every row, so a rejected time must leave the record in
        // place and empty just its minutes.
        ASSERT_TRUE(status);
        // Compares two optionals, so a result of 0 minutes does not pass for an absent one.
        EXPECT_EQ(status->minutesRemaining, row.minutes);
    }
}

TEST_F(BatterySamplerTests, ReadsEveryKeyAndFallsBackOnWrongKinds) {
    struct Row {
        const char* name;
        Keys keys;
        // The arguments in the rows are percentage, charging, plugged in, charged, minutes and
        // health; the last two are absent when left out.
        BatteryStatus expected;
    };
    // A value of the wrong kind counts as a missing key and is not converted: the integer 1 and
    // the text "true" do not mean true, and the integer 100 does not become a health text. The
    // result then equals that of the row without optional keys.
    const Row rows[] = {
        {"all keys",
         {{"Is Charging", true},
          {"Is Charged", false},
          {"Power Source State", std::string("AC Power")},
          {"Time to Full Charge", 35},
          {"BatteryHealth", std::string("Good")}},
         BatteryStatus(50, true, true, false, 35, "Good")},
        {"charged",
         {{"Is Charging", false},
          {"Is Charged", true},
          {"Power Source State", std::string("AC Power")},
          {"BatteryHealth", std::string("Check Battery")}},
         BatteryStatus(50, false, true, true, std::nullopt, "Check Battery")},
        {"no optional keys", {}, BatteryStatus(50, false, false, false)},
        {"wrong kinds",
         {{"Is Charging", std::int64_t{1}},
          {"Is Charged", std::string("true")},
          {"Power Source State", true},
          {"BatteryHealth", std::int64_t{100}}},
         BatteryStatus(50, false, false, false)},
        {"values of no known kind",
         {{"Is Charging", std::monostate{}},
          {"Power Source State", std::monostate{}},
          {"BatteryHealth", std::monostate{}}},
         BatteryStatus(50, false, false, false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares the whole record at once, so a field that changes by mistake fails the row, and
        // so does a missing record.
        EXPECT_EQ(sample({battery(50, 100, row.keys)}), row.expected);
    }
}

// A source is usable when its type is exactly "InternalBattery", both capacities are integers and
// the maximum is above zero. Unusable sources are passed over and the search goes on. Among usable
// ones the list order decides, not the charge: 30 percent listed before 90 gives 30.
TEST_F(BatterySamplerTests, TheFirstUsableInternalBatteryWins) {
    // Complete and on mains, so nothing but its type rules it out. If it were taken, the first row
    // would give 10 instead of 80.
    const auto ups = describe({{"Type", std::string("UPS")},
                               {"Current Capacity", 10},
                               {"Max Capacity", 100},
                               {"Power Source State", std::string("AC Power")}});
    const auto mouse = describe(
        {{"Type", std::string("Accessory")}, {"Current Capacity", 20}, {"Max Capacity", 100}});
    struct Row {
        const char* name;
        std::vector<std::optional<PowerSourceDescription>> list;
        std::optional<std::int64_t> percentage;  // of the chosen battery; absent: no record
    };
    // The rows with a bad type have capacities of 1 and 2, so accepting such a source would show
    // up as 50 percent instead of no record.
    const Row rows[] = {
        {"UPS listed first", {ups, battery(80, 100)}, 80},
        {"accessory only", {mouse}, std::nullopt},
        {"two batteries", {battery(30, 100), battery(90, 100)}, 30},
        {"maximum 0 skipped", {battery(30, 0), battery(90, 100)}, 90},
        {"only battery has maximum 0", {battery(30, 0)}, std::nullopt},
        {"negative maximum", {battery(30, -100)}, std::nullopt},
        {"capacities not integers",
         {battery(std::string("30"), 100), battery(30, true), battery(70, 100)},
         70},
        {"missing capacity", {describe({{"Type", std::string("InternalBattery")}})}, std::nullopt},
        {"description missing", {std::nullopt, battery(60, 100)}, 60},
        {"type of the wrong kind",
         {describe({{"Type", true}, {"Current Capacity", 1}, {"Max Capacity", 2}})},
         std::nullopt},
        {"type in another case",
         {describe({{"Type", std::string("internalbattery")},
                    {"Current Capacity", 1},
                    {"Max Capacity", 2}})},
         std::nullopt},
        {"empty list", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto status = sample(row.list);
        // Once both sides are known to agree on presence, the check of status below covers reading
        // row.percentage as well.
        ASSERT_EQ(status.has_value(), row.percentage.has_value());
        if (status) {
            EXPECT_EQ(status->percentage, *row.percentage);
        }
    }
}

// Having no list differs from having an empty one, which the test above covers, but both must give
// no battery.
TEST_F(BatterySamplerTests, NoPowerSourceInformationIsNoBattery) {
    fake->sources.reset();
    EXPECT_EQ(sampler.sample(), std::nullopt);
    // A sampler built without any source must still accept the call and report no battery.
    EXPECT_EQ(BatterySampler(nullptr).sample(), std::nullopt);
}

}  // namespace
}  // namespace orrelin
