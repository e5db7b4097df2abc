// Linux only: the feed's container under XDG_RUNTIME_DIR, the login item under XDG_CONFIG_HOME.
// The whole system at work: the sensor helper publishing from the example SMC image, and the
// monitor reading its feed. Then the helper stopped and its feed moved 16 seconds into the past
// (time moved, not waited), which the monitor must report as a stale helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "OrrelinCore/Formatting.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinMonitor/MonitorProcess.hpp"
#include "Support/HelperProcess.hpp"

#ifndef ORRELIN_SENSORS_EXECUTABLE
#error "the end-to-end test runs the built helper, whose path ORRELIN_SENSORS_EXECUTABLE names"
#endif

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::linesOf;
using testing::runMonitor;
using testing::TemporaryDirectory;

TEST(MonitorHelperProcessTests, ReportsTheHelpersFeedAndThenTheHelperStale) {
    TemporaryDirectory scratch;
    // A private copy of the helper: the single-instance rule knows a helper by its file, so the
    // copy never meets a helper the developer runs.
    const fs::path helper = scratch.path() / "bin" / "OrrelinSensors";
    fs::create_directories(helper.parent_path());
    fs::copy_file(ORRELIN_SENSORS_EXECUTABLE, helper);
    const testing::Environment environment{
        {"HOME", (scratch.path() / "home").string()},
        {"XDG_RUNTIME_DIR", (scratch.path() / "run").string()},
        {"XDG_CONFIG_HOME", (scratch.path() / "config").string()},
        {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
        {"TZ", "UTC"},
    };
    fs::create_directories(scratch.path() / "run");
    const fs::path feedFile = scratch.path() / "run" / "group.kelbo.orrelin" / "sensors.json";

    testing::HelperProcess running(helper, ORRELIN_EXAMPLE_IMAGE, environment,
                                   scratch.path() / "helper", feedFile);
    std::optional<SensorFeed> first;
    ASSERT_TRUE(running.firstFeed(10s, first));
    const SensorFeed published = *first;
    ASSERT_TRUE(published.temperatures && published.fans);

    const auto fresh = runMonitor({"--source", "feed", "--json"}, environment, scratch.path());
    ASSERT_EQ(fresh.status, 0) << fresh.error;
    const json line = json::parse(fresh.output);
    EXPECT_EQ(line.at("sensors"),
              json({{"source", "helper"}, {"helperVersion", published.helperVersion}}));
    EXPECT_FALSE(published.helperVersion.empty());
    std::set<std::pair<std::string, double>> shown;
    for (const json& reading : line.at("temperatures")) {
        shown.insert({reading.at("key").get<std::string>(), reading.at("celsius").get<double>()});
    }
    std::set<std::pair<std::string, double>> expected;
    for (const TemperatureReading& reading : published.temperatures->readings) {
        expected.insert({reading.key, reading.celsius});
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(expected.size(), 12u) << "the example image's plausible, classified sensors";
    ASSERT_EQ(line.at("fans").size(), published.fans->readings.size());
    for (std::size_t index = 0; index < published.fans->readings.size(); ++index) {
        EXPECT_EQ(line.at("fans").at(index).at("rpm"), published.fans->readings[index].rpm);
    }

    testing::MonitorChild quit(helper, {"--quit"}, environment, scratch.path() / "quit");
    EXPECT_EQ(quit.waitForExit(10s), 0);
    EXPECT_TRUE(running.waitForExit(10s).has_value()) << "the helper stopped";

    // The helper's last feed, as if it had been written 16 seconds ago.
    SensorFeed last = *SensorFeedStore::read(feedFile);
    last.timestamp = std::chrono::floor<std::chrono::seconds>(currentDate()) - 16s;
    SensorFeedStore::write(last, feedFile);

    const auto stale = runMonitor({"--source", "feed", "--json"}, environment, scratch.path());
    ASSERT_EQ(stale.status, 0) << stale.error;
    const json staleLine = json::parse(stale.output);
    EXPECT_EQ(staleLine.at("sensors"),
              json({{"source", "helperStale"}, {"lastSeen", *rfc3339(last.timestamp)}}));
    EXPECT_FALSE(staleLine.contains("temperatures")) << "stale readings are never passed on";
    EXPECT_FALSE(staleLine.contains("fans"));

    const auto text = runMonitor({"--source", "feed"}, environment, scratch.path());
    ASSERT_EQ(text.status, 0) << text.error;
    EXPECT_NE(text.output.find("Sensors        helper stale since " + *rfc3339(last.timestamp)),
              std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("start it: "), std::string::npos) << text.output;
}

TEST(MonitorHelperProcessTests, ShowsTheSensorsOfTheUsersRunningHelperWithoutBeingAsked) {
    TemporaryDirectory scratch;
    const fs::path helper = scratch.path() / "bin" / "OrrelinSensors";
    fs::create_directories(helper.parent_path());
    fs::copy_file(ORRELIN_SENSORS_EXECUTABLE, helper);
    testing::Environment environment{
        {"HOME", (scratch.path() / "home").string()},
        {"XDG_RUNTIME_DIR", (scratch.path() / "run").string()},
        {"XDG_CONFIG_HOME", (scratch.path() / "config").string()},
        {"ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE},
    };
    fs::create_directories(scratch.path() / "run");
    const fs::path feedFile = scratch.path() / "run" / "group.kelbo.orrelin" / "sensors.json";
    testing::HelperProcess running(helper, ORRELIN_EXAMPLE_IMAGE, environment,
                                   scratch.path() / "helper", feedFile);
    std::optional<SensorFeed> first;
    ASSERT_TRUE(running.firstFeed(10s, first));
    const SensorFeed published = *first;
    ASSERT_TRUE(published.temperatures.has_value());

    // The monitor itself would read the machine's own sensors, not the image. The view writes
    // the degree sign only in a UTF-8 locale.
    environment.erase("ORRELIN_SMC_IMAGE");
    environment["LANG"] = "C.UTF-8";
    const auto text = runMonitor({}, environment, scratch.path());
    ASSERT_EQ(text.status, 0) << text.error;
    const auto lines = linesOf(text.output);
    const auto sensors = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Sensors ");
    });
    ASSERT_NE(sensors, lines.end()) << text.output;
    EXPECT_EQ(*sensors, "Sensors        helper " + published.helperVersion);
    // The image's hottest CPU sensor, as the helper published it.
    const auto cpu = published.temperatures->cpu();
    ASSERT_TRUE(cpu.has_value());
    EXPECT_NE(text.output.find("CPU " + Formatting::celsius(*cpu)), std::string::npos)
        << text.output;

    const auto line = runMonitor({"--json"}, environment, scratch.path());
    ASSERT_EQ(line.status, 0) << line.error;
    EXPECT_EQ(json::parse(line.output).at("sensors").at("source"), "helper");

    // Asked for the SMC, the monitor reads it, helper or not.
    const auto direct = runMonitor({"--json", "--source", "direct"}, environment, scratch.path());
    ASSERT_EQ(direct.status, 0) << direct.error;
    EXPECT_EQ(json::parse(direct.output).at("sensors").at("source"), "direct");

    testing::MonitorChild quit(helper, {"--quit"}, environment, scratch.path() / "quit");
    EXPECT_EQ(quit.waitForExit(10s), 0);
    EXPECT_TRUE(running.waitForExit(10s).has_value());
    // A feed that is no longer fresh: the monitor reads the SMC itself again.
    SensorFeed last = *SensorFeedStore::read(feedFile);
    last.timestamp = std::chrono::floor<std::chrono::seconds>(currentDate()) - 16s;
    SensorFeedStore::write(last, feedFile);
    const auto after = runMonitor({"--json"}, environment, scratch.path());
    ASSERT_EQ(after.status, 0) << after.error;
    EXPECT_EQ(json::parse(after.output).at("sensors").at("source"), "direct");
}

}  // namespace
}  // namespace orrelin::monitor
