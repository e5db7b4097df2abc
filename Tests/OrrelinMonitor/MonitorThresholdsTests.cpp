// The thresholds file: the rules it replaces, and each kind of file that is refused with one
// line naming the file and the figure.
#include "OrrelinMonitor/MonitorThresholds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <variant>
#include <vector>

#include "OrrelinSensors/TemporaryDirectory.hpp"

namespace orrelin::monitor {
namespace {

using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

TEST(MonitorThresholdsTests, FigureNamesReadBackAndUnknownNamesDoNot) {
    for (const Figure figure : allFigures) {
        SCOPED_TRACE(std::string(figureName(figure)));
        EXPECT_EQ(figureFromName(figureName(figure)), figure);
    }
    for (const char* name : {"", "CPU", "cpu ", "temperature", "cpu_temperature"}) {
        EXPECT_EQ(figureFromName(name), std::nullopt) << name;
    }
}

TEST(MonitorThresholdsTests, AFileReplacesTheRulesItNamesAndKeepsTheOthers) {
    const auto parsed = parseThresholds(
        R"({"cpu": {"critical": 90, "enabled": true, "warning": 70, "note": "mine"},
            "battery": {"enabled": false, "warning": 30.5, "critical": 15}})",
        "limits.json");
    ASSERT_TRUE(std::holds_alternative<Thresholds>(parsed));
    const Thresholds& thresholds = std::get<Thresholds>(parsed);
    const Thresholds defaults;
    for (const Figure figure : allFigures) {
        SCOPED_TRACE(std::string(figureName(figure)));
        if (figure == Figure::cpu) {
            EXPECT_EQ(thresholds.rule(figure), (ThresholdRule{true, 70, 90}));
        } else if (figure == Figure::battery) {
            EXPECT_EQ(thresholds.rule(figure), (ThresholdRule{false, 30.5, 15}));
        } else {
            EXPECT_EQ(thresholds.rule(figure), defaults.rule(figure));
        }
    }
    // Percent figures grade fractions against limits in percent; the battery warns when low.
    EXPECT_EQ(thresholds.gradeFraction(Figure::cpu, 0.70), AlertLevel::warning);
    EXPECT_EQ(defaults.gradeFraction(Figure::battery, 0.15), AlertLevel::warning);
    EXPECT_EQ(defaults.gradeFraction(Figure::battery, 0.50), AlertLevel::none);
    EXPECT_EQ(defaults.grade(Figure::cpuTemperature, 96), AlertLevel::critical);
    EXPECT_EQ(std::get<Thresholds>(parseThresholds("{}", "empty.json")), defaults);
}

TEST(MonitorThresholdsTests, RefusesABadDocumentWithOneLineNamingTheFileAndTheFigure) {
    struct Row {
        const char* name;
        const char* document;
        std::vector<std::string> mentions;  // besides the file name
    };
    const std::vector<Row> rows{
        {"not JSON", R"({"cpu": {"enabled": true,)", {"not valid JSON"}},
        {"empty", "", {"not valid JSON"}},
        {"an array",
         R"([{"enabled": true, "warning": 1, "critical": 2}])",
         {"JSON object", "array"}},
        {"a number", "80", {"JSON object", "number"}},
        {"an unknown figure",
         R"({"gpu": {"enabled": true, "warning": 1, "critical": 2}})",
         {"unknown figure \"gpu\"", "gpu-temperature"}},
        {"a string where a number belongs",
         R"({"memory": {"enabled": true, "warning": "80", "critical": 95}})",
         {"figure \"memory\"", "warning", "number"}},
        {"a number where a boolean belongs",
         R"({"swap": {"enabled": 1, "warning": 80, "critical": 95}})",
         {"figure \"swap\"", "enabled", "boolean"}},
        {"a null limit",
         R"({"disk": {"enabled": true, "warning": 80, "critical": null}})",
         {"figure \"disk\"", "critical"}},
        {"a missing member",
         R"({"cpu-temperature": {"enabled": true, "warning": 80}})",
         {"figure \"cpu-temperature\"", "critical"}},
        {"a rule that is no object", R"({"battery": 20})", {"figure \"battery\"", "object"}},
        {"a bad rule after a good one",
         R"({"cpu": {"enabled": true, "warning": 1, "critical": 2}, "swap": {}})",
         {"figure \"swap\"", "enabled"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseThresholds(row.document, "/etc/orrelin/limits.json");
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(parsed));
        const std::string& message = std::get<ThresholdsError>(parsed).message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_NE(message.find("\"/etc/orrelin/limits.json\""), std::string::npos) << message;
        for (const std::string& mention : row.mentions) {
            EXPECT_NE(message.find(mention), std::string::npos) << message << " / " << mention;
        }
    }
}

TEST(MonitorThresholdsTests, RefusesAFileThatCannotBeRead) {
    TemporaryDirectory directory;
    const auto locked = directory.path() / "locked.json";
    writeFile(locked, "{}");
    chmod(locked.c_str(), 0);
    struct Row {
        std::filesystem::path path;
        const char* reason;
    };
    std::vector<Row> rows{
        {directory.path() / "missing.json", "No such file or directory"},
        {directory.path(), "Is a directory"},
    };
    if (geteuid() != 0) {  // root reads any file whatever its mode
        rows.push_back({locked, "Permission denied"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.string());
        const auto loaded = loadThresholds(row.path);
        ASSERT_TRUE(std::holds_alternative<ThresholdsError>(loaded));
        const std::string& message = std::get<ThresholdsError>(loaded).message;
        EXPECT_NE(message.find(row.path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }

    const auto good = directory.path() / "good.json";
    writeFile(good, R"({"disk": {"enabled": true, "warning": 50, "critical": 60}})");
    const auto loaded = loadThresholds(good);
    ASSERT_TRUE(std::holds_alternative<Thresholds>(loaded));
    EXPECT_EQ(std::get<Thresholds>(loaded).rule(Figure::disk), (ThresholdRule{true, 50, 60}));
}

}  // namespace
}  // namespace orrelin::monitor
