/*
 * Checks the blank snapshot and the equality of filled ones. The shared empty instance carries no
 * readings, and a copy that differs from it in sensor availability alone already compares unequal.
 * For filled snapshots, a fixture provides a fully populated base, and a table of small mutations
 * is applied to fresh copies of it, one per row, with the result expected to differ from the base.
 */
#include "OrrelinCore/SystemSnapshot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace orrelin {
namespace {

using namespace std::chrono_literals;

TEST(SystemSnapshotTests, EmptyHasNothingSampled) {
    const SystemSnapshot& empty = SystemSnapshot::empty();
    EXPECT_EQ(&empty, &SystemSnapshot::empty());  // built once
    // Each operand tests presence rather than content, so a reading that is present but zero would
    // fail here too.
    EXPECT_FALSE(empty.cpu || empty.memory || empty.network || empty.battery ||
                 empty.temperatures || empty.fans);
    EXPECT_TRUE(empty.volumes.empty());
    EXPECT_EQ(empty.sensors, SensorAvailability::direct());
    EXPECT_EQ(empty.uptime, 0);
    EXPECT_EQ(empty.timestamp, distantPast);
    EXPECT_LT(empty.timestamp, currentDate());

    SystemSnapshot missing = empty;
    missing.sensors = SensorAvailability::helperMissing();
    EXPECT_NE(missing, empty);
}

class SystemSnapshotEqualityTests : public ::testing::Test {
protected:
    // Every field present and distinct from what a mutation below sets.
    SystemSnapshot base_{
        CPUUsage{0.2, 0.1, 0.7, {0.3, 0.1}},
        MemoryUsage{16, 8, 4, 2, 2, 4, 1, 2},
        {VolumeUsage{"System", "/", 500, 100}, VolumeUsage{"Backup", "/Volumes/Backup", 900, 800}},
        NetworkThroughput{1000, 250, {}},
        BatteryStatus{87, true, true, false, 40, "Good"},
        Temperatures({{"TC0P", SensorGroup::cpu, 51.5}}),
        Fans({{0, 1800, 1200, 6000}}),
        SensorAvailability::helper("1.4"),
        3600.5,
        distantPast + 63'900'000'000s,
    };
};

TEST_F(SystemSnapshotEqualityTests, AnyOneFieldChangedMakesItUnequal) {
    // An untouched copy has to be equal first: a comparison that always said no would pass the
    // whole table below.
    EXPECT_EQ(SystemSnapshot(base_), base_);
    struct Row {
        const char* name;
        std::function<void(SystemSnapshot&)> change;
    };
    // Some changes are deliberately slight: uptime goes from 3600.5 to 3600.25, which a comparison
    // in whole seconds would miss, and swapping the volumes keeps the same elements, so order
    // counts.
    const Row rows[] = {
        {"cpu absent", [](SystemSnapshot& s) { s.cpu.reset(); }},
        {"one core's busy", [](SystemSnapshot& s) { s.cpu->perCoreBusy[1] = 0.2; }},
        {"memory swap total", [](SystemSnapshot& s) { s.memory->swapTotal = 3; }},
        {"volumes reordered", [](SystemSnapshot& s) { std::swap(s.volumes[0], s.volumes[1]); }},
        {"volumes emptied", [](SystemSnapshot& s) { s.volumes.clear(); }},
        {"network out", [](SystemSnapshot& s) { s.network->bytesOutPerSecond = 251; }},
        {"battery health absent", [](SystemSnapshot& s) { s.battery->health.reset(); }},
        {"battery minutes", [](SystemSnapshot& s) { s.battery->minutesRemaining = 41; }},
        {"temperatures absent", [](SystemSnapshot& s) { s.temperatures.reset(); }},
        {"fans empty", [](SystemSnapshot& s) { s.fans = Fans(); }},
        {"sensors version",
         [](SystemSnapshot& s) { s.sensors = SensorAvailability::helper("dev"); }},
        {"uptime", [](SystemSnapshot& s) { s.uptime = 3600.25; }},
        {"timestamp a microsecond later", [](SystemSnapshot& s) { s.timestamp += 1us; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting again from the base keeps one row's change from hiding that a later one goes
        // unnoticed.
        SystemSnapshot changed = base_;
        row.change(changed);
        EXPECT_NE(changed, base_);
        EXPECT_FALSE(changed == base_);
    }
}

}  // namespace
}  // namespace orrelin
