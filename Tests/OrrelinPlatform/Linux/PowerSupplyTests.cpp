// The Linux power supplies as the platform's descriptions: what a supply's type and scope make
// it, which keys its attribute values give, the fixture machines from end to end (down to the
// battery sampler's record), and a supply directory that changes under a translator kept open.
#include "OrrelinPlatform/Linux/PowerSupply.hpp"

#include "OrrelinPlatform/Linux/PowerSources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "OrrelinCore/Samplers/BatterySampler.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::pair<std::string, PowerSourceValue>>;

// Checks in layers how the attribute values of a power supply become key and value descriptions.
// supplyKind is tried on bare type and scope strings, then describeSupply on readings filled in by
// hand, and last LinuxPowerSources over whole directory trees, whose result also goes through a
// BatterySampler. The expected contents are written as Keys, and expectKeys holds a description
// against them by value and by size. The last two tests keep one LinuxPowerSources while the tree
// beneath it changes, so the order of writes and calls matters there.
const fs::path kFixtures = ORRELIN_FIXTURES_DIR;

// Tries the alternatives one after the other. Strings come out in quotes, so that a failure
// message tells the text "57" from the number 57.
std::string describeValue(const PowerSourceValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return '"' + *text + '"';
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "true" : "false";
    }
    return "(none)";
}

// Exactly these keys with these values, nothing more.
void expectKeys(const PowerSourceDescription& description, const Keys& keys) {
    // The loop proves that the expected keys are there with the right values; extra keys show up
    // only in the size check after it.
    for (const auto& [key, value] : keys) {
        SCOPED_TRACE(key);
        const PowerSourceValue* found = description.find(key);
        // A failed ASSERT leaves this helper, not the test that called it: the remaining keys and
        // the size go unchecked, and the caller carries on with its next row. It also keeps the
        // null pointer from being dereferenced below.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, value) << describeValue(*found) << " instead of " << describeValue(value);
    }
    // Counts correctly only if no key is listed twice in the expectation, which is why the
    // callers' lists must hold distinct keys.
    EXPECT_EQ(description.size(), keys.size());
}

// Builds the std::string explicitly, so that the alternative the variant holds does not depend on
// how a char pointer converts.
PowerSourceValue text(const char* value) {
    return std::string(value);
}
// The parameter type widens a plain int literal first, so the variant holds the std::int64_t
// alternative that describeValue asks for.
PowerSourceValue number(std::int64_t value) {
    return value;
}

// The type is matched whole and with its case: "battery" and "Battery\n" are both other, so the
// newline that ends an attribute file has to be gone before supplyKind sees the text. The scope
// "Device" turns a battery into an accessory and a USB supply into other, but a UPS stays a UPS.
TEST(PowerSupplyTests, KindFromTypeAndScope) {
    struct Row {
        std::string_view type;
        // std::nullopt is a supply that gives no scope. For a battery that counts the same as
        // "System" or "Unknown".
        std::optional<std::string_view> scope;
        SupplyKind kind;
    };
    const Row rows[] = {
        {"Battery", std::nullopt, SupplyKind::internalBattery},
        {"Battery", "System", SupplyKind::internalBattery},
        {"Battery", "Unknown", SupplyKind::internalBattery},
        {"Battery", "Device", SupplyKind::accessory},
        {"UPS", std::nullopt, SupplyKind::ups},
        {"UPS", "Device", SupplyKind::ups},
        {"Mains", std::nullopt, SupplyKind::adapter},
        {"USB", "System", SupplyKind::adapter},
        {"USB_PD", std::nullopt, SupplyKind::adapter},
        {"Wireless", std::nullopt, SupplyKind::adapter},
        {"USB", "Device", SupplyKind::other},  // charges a peripheral, not the machine
        {"battery", std::nullopt, SupplyKind::other},
        {"", std::nullopt, SupplyKind::other},
        {"Battery\n", std::nullopt, SupplyKind::other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.type << " / " << row.scope.value_or("(none)"));
        EXPECT_EQ(supplyKind(row.type, row.scope), row.kind);
    }
}

// Amounts and rates share a unit per hour, so a time in minutes is the amount to go times 60
// divided by the rate, with halves rounded up. The driver's own estimates are in seconds and are
// divided by 60 with the same rounding.
TEST(PowerSupplyTests, AttributeValuesBecomeKeys) {
    struct Row {
        const char* name;
        SupplyKind kind;
        SupplyReadings readings;
        // Whether an adapter is online. It makes an internal battery's state "AC Power" even while
        // the status says "Discharging"; the accessory and UPS rows show that it does not override
        // theirs.
        bool onMains;
        Keys more;  // besides "Name" "BAT0", "Is Charging" and "Is Charged", listed first
    };
    // Starts from default readings, so a field that a row does not set counts as an attribute the
    // supply does not have. This lets each row name just the values it is about.
    const auto readings = [](auto fill) {
        SupplyReadings r;
        fill(r);
        return r;
    };
    const PowerSourceValue battery = text("InternalBattery");
    const PowerSourceValue ac = text("AC Power");
    const PowerSourceValue onBattery = text("Battery Power");
    const Row rows[] = {
        {"capacity in percent wins over energy",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             // The energy pair below would be 10 of 20, or 50 percent. The expected 57 of 100 can
             // therefore come only from the capacity.
             r.capacity = 57;
             r.energyNow = 10;
             r.energyFull = 20;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", onBattery},
          {"Current Capacity", number(57)},
          {"Max Capacity", number(100)}}},
        {"energy pair, time to empty from power",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             // 24,000,000 at a rate of 8,000,000 lasts 3 hours, hence the 180 minutes. The pair
             // itself is passed on unscaled, so "Max Capacity" need not be 100.
             r.energyNow = 24'000'000;
             r.energyFull = 48'000'000;
             r.powerNow = 8'000'000;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", onBattery},
          {"Current Capacity", number(24'000'000)},
          {"Max Capacity", number(48'000'000)},
          {"Time to Empty", number(180)}}},
        {"never energy over charge",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             // Energy and charge are different units, so this pair gives neither capacity key. The
             // time to empty needs just the energy and the power and is still given: 3 hours, 180
             // minutes.
             r.energyNow = 24'000'000;
             r.chargeFull = 4'000'000;
             r.powerNow = 8'000'000;
         }),
         false,
         {{"Type", battery}, {"Power Source State", onBattery}, {"Time to Empty", number(180)}}},
        {"charge pair, time to full from current, signed rate",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             // The status alone gives "AC Power" here, although no adapter is online. It also sets
             // the direction, so the time is one to full and not one to empty.
             r.status = "Charging";
             r.chargeNow = 1'000'000;
             r.chargeFull = 4'000'000;
             // The sign of the rate is dropped: 4,000,000 less 1,000,000 leaves 3,000,000 to go,
             // which at 2,000,000 an hour takes 1.5 hours, or 90 minutes.
             r.currentNow = -2'000'000;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", ac},
          {"Is Charging", true},
          {"Current Capacity", number(1'000'000)},
          {"Max Capacity", number(4'000'000)},
          {"Time to Full Charge", number(90)}}},
        // 89.5 and 60.5 minutes: cut off, they would show as 89 and 60.
        {"driver's own estimates, to the nearest minute",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Charging";
             // An estimate from the driver is passed on whatever the status: the time to empty
             // appears although the battery is charging.
             r.timeToEmptyNow = 5370;
             r.timeToFullNow = 3630;
             // One unit to go at a rate of one would make 60 minutes to full. The expected 61
             // shows that the driver's estimate goes before the computed time.
             r.energyNow = 1;
             r.energyFull = 2;
             r.powerNow = 1;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", ac},
          {"Is Charging", true},
          {"Current Capacity", number(1)},
          {"Max Capacity", number(2)},
          {"Time to Empty", number(90)},
          {"Time to Full Charge", number(61)}}},
        // Half a minute and more rounds up, less rounds down.
        {"driver's estimates just under and at half a minute",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Charging";
             // 29 seconds become 0 minutes and the key stays: a time of zero is a value, not a
             // missing one.
             r.timeToEmptyNow = 29;
             r.timeToFullNow = 30;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", ac},
          {"Is Charging", true},
          {"Time to Empty", number(0)},
          {"Time to Full Charge", number(1)}}},
        {"driver's estimates just under and at a minute and a half",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             // 89 seconds are 1.48 minutes and become 1, while 90 seconds are exactly 1.5 and
             // become 2.
             r.timeToEmptyNow = 89;
             r.timeToFullNow = 90;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", onBattery},
          {"Time to Empty", number(1)},
          {"Time to Full Charge", number(2)}}},
        {"1 Wh at 0.7 W is 85.7 minutes: rounded to 86",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             r.energyNow = 1'000'000;
             r.energyFull = 2'000'000;
             r.powerNow = 700'000;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", onBattery},
          {"Current Capacity", number(1'000'000)},
          {"Max Capacity", number(2'000'000)},
          {"Time to Empty", number(86)}}},
        {"exactly half a minute of charge to go rounds up, whatever the rate's sign",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Charging";
             // One unit is left to charge; at 120 an hour that is 60 / 120 = 0.5 minutes, which
             // rounds up to 1.
             r.chargeNow = 3'999'999;
             r.chargeFull = 4'000'000;
             r.currentNow = -120;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", ac},
          {"Is Charging", true},
          {"Current Capacity", number(3'999'999)},
          {"Max Capacity", number(4'000'000)},
          {"Time to Full Charge", number(1)}}},
        {"just under half a minute of charge rounds down",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             r.chargeNow = 1;
             // 1 × 60 / 121 is about 0.496 minutes, just short of the half, so the result is 0.
             r.currentNow = 121;
         }),
         false,
         {{"Type", battery}, {"Power Source State", onBattery}, {"Time to Empty", number(0)}}},
        {"no rate, zero rate, negative estimate: no times",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             // Each possible source of a time fails in its own way: the energy has a rate of zero,
             // which must not be divided by, the charge has no current, and both estimates are
             // negative. Neither amount has its full counterpart, so the capacity keys are missing
             // too.
             r.status = "Discharging";
             r.energyNow = 10;
             r.powerNow = 0;
             r.chargeNow = 10;
             r.timeToEmptyNow = -1;
             r.timeToFullNow = -1;
         }),
         false,
         {{"Type", battery}, {"Power Source State", onBattery}}},
        {"times only in the battery's direction",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             r.status = "Not charging";
             // With this rate both directions would give 10 hours, 10,000 to empty and 10,000 to
             // full. Neither appears, because "Not charging" names no direction. The state is
             // still "AC Power" without an adapter online.
             r.energyNow = 10'000;
             r.energyFull = 20'000;
             r.powerNow = 1'000;
         }),
         false,
         {{"Type", battery},
          {"Power Source State", ac},
          {"Current Capacity", number(10'000)},
          {"Max Capacity", number(20'000)}}},
        {"full, health passed through",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             // "Full" sets "Is Charged" and, like "Charging", means "AC Power" by itself.
             r.status = "Full";
             r.health = "Overheat";
         }),
         false,
         {{"Type", battery},
          {"Power Source State", ac},
          {"Is Charged", true},
          {"BatteryHealth", text("Overheat")}}},
        {"unknown health and status on mains",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) {
             // An "Unknown" status says nothing about the power source, so the online adapter
             // decides. An "Unknown" health gives no "BatteryHealth" key at all, unlike "Overheat"
             // above.
             r.status = "Unknown";
             r.health = "Unknown";
         }),
         true,
         {{"Type", battery}, {"Power Source State", ac}}},
        {"discharging while an adapter is online",
         SupplyKind::internalBattery,
         readings([](SupplyReadings& r) { r.status = "Discharging"; }),
         true,
         {{"Type", battery}, {"Power Source State", ac}}},
        {"a mouse is not on the machine's mains",
         SupplyKind::accessory,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             r.capacity = 70;
         }),
         true,
         {{"Type", text("Accessory")},
          {"Power Source State", onBattery},
          {"Current Capacity", number(70)},
          {"Max Capacity", number(100)}}},
        {"a UPS on its own battery",
         SupplyKind::ups,
         readings([](SupplyReadings& r) {
             r.status = "Discharging";
             r.timeToEmptyNow = 1200;
         }),
         true,
         {{"Type", text("UPS")}, {"Power Source State", onBattery}, {"Time to Empty", number(20)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PowerSourceDescription description;
        description.set("left over", true);  // from a previous fill: must go
        describeSupply("BAT0", row.kind, row.readings, row.onMains, description);
        // These keys are expected in every description, whatever the readings; a row's own list
        // adds to them or replaces a value.
        Keys keys{{"Name", text("BAT0")}, {"Is Charging", false}, {"Is Charged", false}};
        for (const auto& [key, value] : row.more) {
            // A key already in the list is overwritten, not added again. A row that expects "Is
            // Charging" true would otherwise hold the key twice, and the size check in expectKeys
            // would fail.
            const auto same = std::find_if(keys.begin(), keys.end(),
                                           [&](const auto& pair) { return pair.first == key; });
            if (same != keys.end()) {
                same->second = value;
            } else {
                keys.emplace_back(key, value);
            }
        }
        expectKeys(description, keys);
    }
}

// Runs each fixture tree through the real directory and file reading, then hands the same sources
// to a BatterySampler.
TEST(PowerSupplyTests, FixtureMachines) {
    struct Row {
        const char* machine;
        // In the order of the returned list, which is sorted by directory name. Adapters such as
        // the laptop's mains are not entries of their own; they show up only through the state of
        // the battery.
        std::vector<Keys> descriptions;
        // Comes from the internal battery, even where a UPS is listed before it. It is
        // std::nullopt for a lone accessory and for a battery without capacity keys. An amount is
        // turned into percent on the way: 2,400,000 of 4,800,000 is 50.
        std::optional<BatteryStatus> battery;
    };
    const Row rows[] = {
        {"machine-laptop",  // charging, energy files, capacity in percent, mains online
         {{{"Name", text("BAT0")},
           {"Type", text("InternalBattery")},
           {"Power Source State", text("AC Power")},
           {"Is Charging", true},
           {"Is Charged", false},
           {"Current Capacity", number(60)},
           {"Max Capacity", number(100)},
           {"Time to Full Charge", number(75)}}},
         BatteryStatus(60, true, true, false, 75)},
        {"machine-laptop-charge",  // discharging, charge files only, mains offline
         {{{"Name", text("BAT1")},
           {"Type", text("InternalBattery")},
           {"Power Source State", text("Battery Power")},
           {"BatteryHealth", text("Good")},
           {"Is Charging", false},
           {"Is Charged", false},
           {"Current Capacity", number(2'400'000)},
           {"Max Capacity", number(4'800'000)},
           {"Time to Empty", number(120)}}},
         BatteryStatus(50, false, false, false, 120, "Good")},
        {"machine-desktop",  // only a wireless mouse's battery
         {{{"Name", text("hidpp_battery_0")},
           {"Type", text("Accessory")},
           {"Power Source State", text("Battery Power")},
           {"Is Charging", false},
           {"Is Charged", false},
           {"Current Capacity", number(70)},
           {"Max Capacity", number(100)}}},
         std::nullopt},
        {"machine-ups",  // the UPS's directory sorts before the battery's
         {{{"Name", text("APC0")},
           {"Type", text("UPS")},
           {"Power Source State", text("AC Power")},
           {"Is Charging", false},
           {"Is Charged", true},
           {"Current Capacity", number(100)},
           {"Max Capacity", number(100)},
           {"Time to Empty", number(60)}},
          {{"Name", text("BAT0")},
           {"Type", text("InternalBattery")},
           {"Power Source State", text("Battery Power")},
           {"BatteryHealth", text("Good")},
           {"Is Charging", false},
           {"Is Charged", false},
           {"Current Capacity", number(42)},
           {"Max Capacity", number(100)},
           {"Time to Empty", number(90)}}},
         BatteryStatus(42, false, false, false, 90, "Good")},
        {"machine-half",  // half the files, one garbled, an empty bay, a directory without type
         {{{"Name", text("BAT0")},
           {"Type", text("InternalBattery")},
           {"Power Source State", text("AC Power")},
           {"Is Charging", false},
           {"Is Charged", false}}},
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        auto sources = std::make_shared<LinuxPowerSources>(kFixtures / row.machine);
        const auto list = sources->copyPowerSources();
        ASSERT_TRUE(list);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(list->size(), row.descriptions.size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE((*list)[i]);
            expectKeys(*(*list)[i], row.descriptions[i]);
        }
        EXPECT_EQ(BatterySampler(sources).sample(), row.battery);
    }
}

// Keeps two answers apart: std::nullopt when the supply directory does not exist, and an empty
// list when it exists but holds no supplies.
TEST(PowerSupplyTests, NoSupplyDirectoryIsNoInformation) {
    const testing::TemporaryDirectory root;
    LinuxPowerSources sources(root.path());
    EXPECT_EQ(sources.copyPowerSources(), std::nullopt);
    fs::create_directories(root.path() / "sys/class/power_supply");
    const auto list = sources.copyPowerSources();  // appears later: found on the next call
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

// Values are re-read on every call from the files kept open, supplies that come and go are
// noticed, and a call on an unchanged set of supplies allocates nothing.
TEST(PowerSupplyTests, FollowsChangesAndAllocatesNothingInSteadyState) {
    const testing::TemporaryDirectory root;
    const fs::path supplies = root.path() / "sys/class/power_supply";
    fs::create_directories(supplies);
    // Works on a copy, since the test rewrites and deletes files and the fixtures are shared with
    // other tests.
    fs::copy(kFixtures / "machine-laptop-charge/sys/class/power_supply", supplies,
             fs::copy_options::recursive);
    LinuxPowerSources sources(root.path());
    // The first call has to come before the counted one: it finds the supplies and opens their
    // files, work that may allocate.
    ASSERT_TRUE(sources.copyPowerSources());

    testing::writeFile(supplies / "BAT1/charge_now", "1200000\n");
    // The battery's status file is left alone, so the change to "AC Power" further down comes from
    // this adapter alone, and the time to empty stays.
    testing::writeFile(supplies / "ADP1/online", "1\n");
    const long long before = orrelin::testing::allocationCount();
    const auto list = sources.copyPowerSources();
    // The count is taken before any expectation runs, so that allocations made by the test
    // framework are not added to it. Making the returned list is included.
    const long long used = orrelin::testing::allocationCount() - before;
    EXPECT_EQ(used, 0);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(*(*list)[0]->find("Current Capacity"), number(1'200'000));
    EXPECT_EQ(*(*list)[0]->find("Power Source State"), text("AC Power"));
    // The fixture gave 120 minutes for a charge of 2,400,000. With the charge halved and the rate
    // unchanged, 60 are left.
    EXPECT_EQ(*(*list)[0]->find("Time to Empty"), number(60));

    // A mouse pairs: a new supply, sorted in by name.
    testing::writeFile(supplies / "AA-mouse/type", "Battery\n");
    testing::writeFile(supplies / "AA-mouse/scope", "Device\n");
    testing::writeFile(supplies / "AA-mouse/capacity", "5\n");
    auto changed = sources.copyPowerSources();
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->size(), 2u);
    // "AA-mouse" sorts before "BAT1" and takes index 0 from it, so a position in the list does not
    // identify a supply across calls.
    EXPECT_EQ(*(*changed)[0]->find("Name"), text("AA-mouse"));
    EXPECT_EQ(*(*changed)[1]->find("Name"), text("BAT1"));

    // The battery is taken out of the list altogether.
    fs::remove_all(supplies / "BAT1");
    // On Linux an open file stays readable after it is deleted, so a read that succeeds does not
    // prove that the supply is still there.
    changed = sources.copyPowerSources();
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->size(), 1u);
    EXPECT_EQ(*(*changed)[0]->find("Name"), text("AA-mouse"));
}

}  // namespace
}  // namespace orrelin::platform
