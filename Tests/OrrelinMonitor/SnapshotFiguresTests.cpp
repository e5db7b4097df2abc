// The figures derived once for every output, and their grades: the arithmetic at its edges, the
// grades against the built-in rules and a rule of the test's own, and the three outputs writing
// the very figure derived here.
#include "OrrelinMonitor/SnapshotFigures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrrelinMonitor/JSONLine.hpp"
#include "OrrelinMonitor/MonitorSnapshots.hpp"
#include "OrrelinMonitor/PrometheusExposition.hpp"
#include "OrrelinMonitor/TextView.hpp"

namespace orrelin::monitor {
namespace {

using testing::laptopMachine;
using testing::laptopSnapshot;

// The 64-bit type carries over to the products below: 2 * gibibyte is 2^31, which would already
// overflow a 32-bit int.
constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;

// The comparison allows for rounding, since fractions such as 0.01 and 0.87 have no exact binary
// form.
TEST(SnapshotFigures, ChargeFractionIsThePercentageOverAHundred) {
    struct Row {
        std::int64_t percentage;
        double fraction;
    };
    for (const Row& row : {Row{0, 0.0}, Row{1, 0.01}, Row{20, 0.2}, Row{87, 0.87}, Row{100, 1.0}}) {
        SCOPED_TRACE(row.percentage);
        EXPECT_DOUBLE_EQ(chargeFraction(BatteryStatus(row.percentage, false, false, false)),
                         row.fraction);
    }
}

// A total of zero must give no value at all, since 0 / 0 is not a fraction that an output could
// show.
TEST(SnapshotFigures, SwapFractionIsAbsentWithoutSwap) {
    struct Row {
        const char* name;
        std::uint64_t used;
        std::uint64_t total;
        std::optional<double> fraction;
    };
    // The first two rows both use nothing, so it is the total that decides between absent and 0.0.
    // The fractions are exact in binary (half a gibibyte of two is 0.25), which lets the test
    // compare with plain equality.
    const Row rows[] = {
        {"none allocated", 0, 0, std::nullopt},
        {"allocated, none used", 0, 2 * gibibyte, 0.0},
        {"a quarter used", gibibyte / 2, 2 * gibibyte, 0.25},
        {"all used", 2 * gibibyte, 2 * gibibyte, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fields are filled by position, with the swap used and the swap total last; only
        // these two vary between the rows.
        MemoryUsage memory{16 * gibibyte, 8 * gibibyte, 4 * gibibyte, 2 * gibibyte,
                           2 * gibibyte,  4 * gibibyte, row.used,     row.total};
        EXPECT_EQ(swapFraction(memory), row.fraction);
    }
}

// A week is the longest estimate believed: beyond it (a draw of next to nothing) and below zero
// there is no time at all, in every output, rather than billions of seconds.
TEST(SnapshotFigures, SecondsRemainingAreTheMinutesTimesSixtyUpToAWeek) {
    // Sixty times this value does not fit in 64 signed bits, so a conversion that multiplied
    // before checking the range would overflow.
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t week = 7 * 24 * 60;
    struct Row {
        const char* name;
        std::optional<std::int64_t> minutes;
        std::optional<std::int64_t> seconds;
    };
    // A week is 10080 minutes and still gives 604800 seconds; 10081 gives nothing. Zero is a real
    // answer and stays apart from absent. The LL suffix makes the product in the microwatt row 64
    // bits wide.
    const Row rows[] = {
        {"no time given", std::nullopt, std::nullopt},
        {"none left", 0, 0},
        {"one minute", 1, 60},
        {"an hour and five minutes", 65, 3900},
        {"a week", week, week * 60},
        {"a minute more than a week", week + 1, std::nullopt},
        {"what 1 microwatt gives", 2147483647LL * 60, std::nullopt},
        {"the largest count of minutes", largest, std::nullopt},
        {"below zero", -1, std::nullopt},
        {"the smallest count of minutes", std::numeric_limits<std::int64_t>::min(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both directions are tried because the outputs word them differently, while the same
        // limits must hold for each.
        for (const bool pluggedIn : {false, true}) {
            SCOPED_TRACE(pluggedIn ? "to full" : "to empty");
            const BatteryStatus battery(50, pluggedIn, pluggedIn, false, row.minutes);
            EXPECT_EQ(secondsRemaining(battery), row.seconds);
            SystemSnapshot snapshot = laptopSnapshot();
            snapshot.battery = battery;
            const auto line = nlohmann::json::parse(renderJSONLine(snapshot, laptopMachine(), {}));
            // The key has to be missing altogether: contains() is also true for a key written as
            // null.
            EXPECT_EQ(line.at("battery").contains("remainingSeconds"), row.seconds.has_value());
            const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
            // The shared prefix matches the time to full and the time to empty alike, so one
            // search covers both values of pluggedIn.
            EXPECT_EQ(exposition.find("orrelin_battery_time_to_") != std::string::npos,
                      row.seconds.has_value());
            TextViewSettings settings;
            const std::string view = renderText(snapshot, laptopMachine(), settings);
            // Either wording counts as a time. For rows without one, neither phrase may appear
            // anywhere in the view, so the rest of the laptop's view must be free of them too.
            const bool saysTime = view.find(" left") != std::string::npos ||
                                  view.find(" to full") != std::string::npos;
            EXPECT_EQ(saysTime, row.seconds.has_value()) << view;
        }
    }
}

// A fan speed below zero is no speed: the reading is left out of the view, the JSON line and
// the exposition alike (not 0 in one and negative in another), and a rated limit below zero is
// absent from all three.
TEST(SnapshotFigures, AFanSpeedBelowZeroIsAbsentFromEveryOutput) {
    // Each reading gives the index, the speed, then the minimum and the maximum. Only the second
    // fan has a usable speed, so it alone should survive, without its minimum.
    SystemSnapshot snapshot = laptopSnapshot();
    FanReading backwards{0, -1200, 1000, 5000};
    FanReading negativeLimit{1, 2400, -300, 6000};
    // NaN compares false with everything, so a check for a speed below zero would let this reading
    // through; it must be dropped as well.
    FanReading notANumber{2, std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt};
    snapshot.fans = Fans({backwards, negativeLimit, notANumber});

    const auto line = nlohmann::json::parse(renderJSONLine(snapshot, laptopMachine(), {}));
    const auto& fans = line.at("fans");
    // This must stop the test on failure, since at(0) throws on an empty array.
    ASSERT_EQ(fans.size(), 1U) << fans.dump();
    // The surviving fan keeps its own index 1; it is not renumbered to 0 because the fan before it
    // was dropped.
    EXPECT_EQ(fans.at(0).at("index"), 1);
    EXPECT_EQ(fans.at(0).at("rpm"), 2400);
    EXPECT_FALSE(fans.at(0).contains("minimumRPM"));
    // A bad minimum takes only itself away: the maximum of the same fan is still written.
    EXPECT_EQ(fans.at(0).at("maximumRPM"), 6000);

    const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
    EXPECT_EQ(exposition.find("fan=\"0\""), std::string::npos) << exposition;
    EXPECT_EQ(exposition.find("fan=\"2\""), std::string::npos) << exposition;
    EXPECT_NE(exposition.find("orrelin_fan_speed_rpm{fan=\"1\"} 2400\n"), std::string::npos);
    // The whole metric disappears: fan 1 has a negative minimum, and the valid 1000 of fan 0 goes
    // with its dropped reading.
    EXPECT_EQ(exposition.find("orrelin_fan_minimum_rpm"), std::string::npos) << exposition;
    EXPECT_EQ(exposition.find("-1200"), std::string::npos);

    const std::string view = renderText(snapshot, laptopMachine(), TextViewSettings{});
    // The view counts fans from one, so "Fan 1" is index 0, "Fan 3" is index 2 and the fan that
    // remains is "Fan 2".
    EXPECT_EQ(view.find("Fan 1 "), std::string::npos) << view;
    EXPECT_EQ(view.find("Fan 3 "), std::string::npos) << view;
    EXPECT_NE(view.find("Fan 2 2400 RPM"), std::string::npos) << view;
}

// The levels are worked out while the table is built, so the loop only compares them and names the
// row that differs.
TEST(SnapshotFigures, GradesEachFigureAgainstItsRule) {
    const Thresholds builtIn;
    struct Row {
        const char* name;
        AlertLevel level;
        AlertLevel expected;
    };
    MemoryUsage fullSwap{16 * gibibyte, 8 * gibibyte, 4 * gibibyte, 2 * gibibyte,
                         2 * gibibyte,  4 * gibibyte, 2 * gibibyte, 2 * gibibyte};
    // This is a copy, so clearing its swap leaves fullSwap as it is for the rows below.
    MemoryUsage noSwap = fullSwap;
    noSwap.swapUsed = 0;
    noSwap.swapTotal = 0;
    // CPU load is the sum of the first two shares: 0.6 + 0.25 is 85 %, with 0.15 idle. A volume
    // gives its total and then what is free, so 100 and 3 mean 97 % used. A limit counts as soon
    // as it is reached: 85 °C warns and 84.9 °C does not. The battery runs the other way, where
    // lower is worse: 21 % is fine, 20 % warns and 10 % is critical. The memory sensors get no
    // alert from the built-in rules, even at 120 °C.
    const Row rows[] = {
        {"cpu idle", cpuLevel(CPUUsage{0.1, 0.1, 0.8, {}}, builtIn), AlertLevel::none},
        {"cpu at 85 %", cpuLevel(CPUUsage{0.6, 0.25, 0.15, {}}, builtIn), AlertLevel::warning},
        {"cpu at 96 %", cpuLevel(CPUUsage{0.9, 0.06, 0.04, {}}, builtIn), AlertLevel::critical},
        {"memory at half", memoryLevel(fullSwap, builtIn), AlertLevel::none},
        {"swap full", swapLevel(fullSwap, builtIn).value(), AlertLevel::critical},
        {"volume at 97 %", volumeLevel({"Data", "/d", 100, 3}, builtIn), AlertLevel::critical},
        {"volume at 92 %", volumeLevel({"Data", "/d", 100, 8}, builtIn), AlertLevel::warning},
        {"volume at half", volumeLevel({"Data", "/d", 100, 50}, builtIn), AlertLevel::none},
        {"battery at 21 %", batteryLevel(BatteryStatus(21, false, false, false), builtIn),
         AlertLevel::none},
        {"battery at 20 %", batteryLevel(BatteryStatus(20, false, false, false), builtIn),
         AlertLevel::warning},
        {"battery at 10 %", batteryLevel(BatteryStatus(10, false, false, false), builtIn),
         AlertLevel::critical},
        {"cpu at 85 °C", temperatureLevel(SensorGroup::cpu, 85, builtIn), AlertLevel::warning},
        {"gpu at 95 °C", temperatureLevel(SensorGroup::gpu, 95, builtIn), AlertLevel::critical},
        {"gpu at 84.9 °C", temperatureLevel(SensorGroup::gpu, 84.9, builtIn), AlertLevel::none},
        {"memory chip at 120 °C", temperatureLevel(SensorGroup::memory, 120, builtIn),
         AlertLevel::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.level, row.expected);
    }
    // Without swap there is no grade, which is different from AlertLevel::none. Row holds a plain
    // level, so this case is checked outside the table.
    EXPECT_EQ(swapLevel(noSwap, builtIn), std::nullopt);
}

TEST(SnapshotFigures, GradesASnapshotFigureByFigureWithTheWorstVolumeAndTheHottestReading) {
    // The limits are set so that the reading picked shows in the grade: 58.5 °C passes the
    // critical 58, while a CPU reading below 58 would give a warning at most. The GPU keeps its
    // built-in rule.
    Thresholds tight;
    tight.setRule(Figure::disk, ThresholdRule{true, 50, 80});
    tight.setRule(Figure::cpuTemperature, ThresholdRule{true, 50, 58});
    SystemSnapshot snapshot = laptopSnapshot();
    snapshot.volumes = testing::sixVolumes();  // "Time Machine" is the fullest, at 96.7 %
    const auto levels = gradeSnapshot(snapshot, tight);
    // Gives nothing for a figure that was not graded, so a missing entry cannot pass for one
    // graded none.
    const auto levelOf = [&](Figure figure) -> std::optional<AlertLevel> {
        for (const auto& [graded, level] : levels) {
            if (graded == figure) {
                return level;
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(levelOf(Figure::disk), AlertLevel::critical);
    EXPECT_EQ(levelOf(Figure::cpuTemperature), AlertLevel::critical) << "58.5 °C is the hottest";
    EXPECT_EQ(levelOf(Figure::gpuTemperature), AlertLevel::none);
    EXPECT_EQ(levelOf(Figure::swap), AlertLevel::none);
    // Strictly less also rules out the same figure appearing twice. Starting at 1 gives each entry
    // a predecessor to compare with.
    for (std::size_t index = 1; index < levels.size(); ++index) {
        EXPECT_LT(static_cast<int>(levels[index - 1].figure),
                  static_cast<int>(levels[index].figure))
            << "in figure order";
    }

    // Memory itself stays in the snapshot; only its swap is emptied, so the swap figure must go on
    // account of the zero total.
    snapshot.memory->swapTotal = 0;
    snapshot.memory->swapUsed = 0;
    snapshot.temperatures = std::nullopt;
    snapshot.battery = std::nullopt;
    const auto fewer = gradeSnapshot(snapshot, tight);
    // Figures without data must have no entry at all, not an entry graded none.
    for (const auto& [figure, level] : fewer) {
        EXPECT_NE(figure, Figure::swap);
        EXPECT_NE(figure, Figure::battery);
        EXPECT_NE(figure, Figure::cpuTemperature);
    }
}

// Every output writes the figure derived here, not one of its own.
// Linux grades the memory stall of the last 10 seconds against the rule's percent limits; macOS's
// kernel rates the pressure itself, and its level is the grade while the rule is enabled.
TEST(SnapshotFigures, GradesMemoryPressureByTheStallOrTheKernelsLevel) {
    // The stall goes into the second slot, the one for memory, with the ten-second figure first.
    // The first and third slots are the CPU's and the I/O's.
    const auto stalled = [](double tenSeconds) {
        return Pressure{std::nullopt,
                        ResourceStall{StallFigures{tenSeconds, 0, 0, 1}, std::nullopt},
                        std::nullopt, std::nullopt, std::nullopt};
    };
    const auto rated = [](MemoryPressureLevel level) {
        return Pressure{std::nullopt, std::nullopt, std::nullopt, level, 50};
    };
    // The limits stay at 10 and 40, so a stall of 90 would be critical if the rule were enabled;
    // only the flag holds it at none.
    Thresholds disabled;
    disabled.setRule(Figure::memoryPressure, {false, 10, 40});
    struct Row {
        const char* name;
        Pressure pressure;
        // The row refers to its thresholds and does not copy them, so both sets must be declared
        // before the table and outlive it.
        const Thresholds& thresholds;
        std::optional<AlertLevel> level;
    };
    const Thresholds builtIn;
    // Two results look alike but differ: a disabled rule still grades the figure, as none, whereas
    // a snapshot without any memory pressure has no grade. In the last row CPU and I/O stalls of
    // 90 must not stand in for the memory's.
    const std::vector<Row> rows{
        {"a stall below the warning limit", stalled(9.99), builtIn, AlertLevel::none},
        {"a stall at the warning limit", stalled(10), builtIn, AlertLevel::warning},
        {"a stall at the critical limit", stalled(40), builtIn, AlertLevel::critical},
        {"a stall under a disabled rule", stalled(90), disabled, AlertLevel::none},
        {"the kernel's normal", rated(MemoryPressureLevel::normal), builtIn, AlertLevel::none},
        {"the kernel's warning", rated(MemoryPressureLevel::warning), builtIn, AlertLevel::warning},
        {"the kernel's critical", rated(MemoryPressureLevel::critical), builtIn,
         AlertLevel::critical},
        {"the kernel's critical under a disabled rule", rated(MemoryPressureLevel::critical),
         disabled, AlertLevel::none},
        {"only the CPU's and the I/O's stalls",
         Pressure{ResourceStall{StallFigures{90, 0, 0, 1}, std::nullopt}, std::nullopt,
                  ResourceStall{StallFigures{90, 0, 0, 1}, std::nullopt}, std::nullopt,
                  std::nullopt},
         builtIn, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(memoryPressureLevel(row.pressure, row.thresholds), row.level);
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.pressure = row.pressure;
        const auto levels = gradeSnapshot(snapshot, row.thresholds);
        const auto graded = std::find_if(
            levels.begin(), levels.end(),
            [](const FigureLevel& figure) { return figure.figure == Figure::memoryPressure; });
        // A figure missing from the list becomes an absent level, which makes it comparable with
        // the row and keeps the end iterator from being dereferenced. The snapshot's grade must
        // equal the one from the direct call above.
        EXPECT_EQ(graded == levels.end() ? std::nullopt : std::optional(graded->level), row.level);
    }
}

TEST(SnapshotFigures, TheJSONLineAndTheExpositionWriteTheSharedFigures) {
    struct Row {
        const char* name;
        BatteryStatus battery;
    };
    // The times cover both directions and their absence: 65 minutes to full are 3900 seconds, 245
    // to empty are 14700, and the full battery gives none. The charges include 0 and 100 %, whose
    // ratios are whole numbers.
    const Row rows[] = {
        {"charging", BatteryStatus(87, true, true, false, 65)},
        {"on battery", BatteryStatus(33, false, false, false, 245)},
        {"full", BatteryStatus(100, false, true, true)},
        {"empty", BatteryStatus(0, false, false, false, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemSnapshot snapshot = laptopSnapshot();
        snapshot.battery = row.battery;
        const auto line = nlohmann::json::parse(renderJSONLine(snapshot, laptopMachine(), {}));
        EXPECT_DOUBLE_EQ(line.at("battery").at("chargeRatio").get<double>(),
                         chargeFraction(row.battery));
        const auto seconds = secondsRemaining(row.battery);
        EXPECT_EQ(line.at("battery").contains("remainingSeconds"), seconds.has_value());
        // The value is read only when one is expected, since at() throws on a missing key.
        if (seconds) {
            EXPECT_EQ(line.at("battery").at("remainingSeconds").get<std::int64_t>(), *seconds);
        }
        const std::string exposition = renderPrometheus(snapshot, laptopMachine(), {});
        // The expected text is built with the JSON library's own number format: 0.87 stays "0.87",
        // while 1.0 comes out as "1.0" and is cut to "1" below.
        std::string charge = nlohmann::json(chargeFraction(row.battery)).dump();
        if (charge.ends_with(".0")) {
            charge.resize(charge.size() - 2);  // whole numbers are written as integers
        }
        // The newlines on both sides tie the match to a whole line. Without the last one, a charge
        // of "0" would also be found at the start of "0.87".
        EXPECT_NE(exposition.find("\norrelin_battery_charge_ratio " + charge + "\n"),
                  std::string::npos)
            << exposition;
        if (seconds) {
            // The metric's name depends on whether the battery is plugged in. The space at its end
            // separates it from the value, so the match needs the full name.
            const std::string family = row.battery.isPluggedIn
                                           ? "orrelin_battery_time_to_full_seconds "
                                           : "orrelin_battery_time_to_empty_seconds ";
            EXPECT_NE(exposition.find("\n" + family + std::to_string(*seconds) + "\n"),
                      std::string::npos)
                << exposition;
        }
    }
}

}  // namespace
}  // namespace orrelin::monitor
