// The command line: what each accepted form asks for, and the one-line error of each mistake.
#include "OrrelinMonitor/MonitorOptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace orrelin::monitor {
namespace {

using Seconds = MonitorOptions::Seconds;

CommandLine parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "orrelin");
    return parseCommandLine(arguments);
}

TEST(MonitorOptionsTests, ReadsWhatEachAcceptedCommandLineAsksFor) {
    struct Row {
        std::vector<std::string> arguments;
        MonitorOptions expected;
    };
    const auto with = [](auto change) {
        MonitorOptions options;
        change(options);
        return options;
    };
    const std::vector<Row> rows{
        {{}, MonitorOptions{}},
        {{"--watch"}, with([](auto& o) { o.watch = Seconds(2); })},
        {{"--watch", "0.5"}, with([](auto& o) { o.watch = Seconds(0.5); })},
        {{"--watch=3", "--count", "4"}, with([](auto& o) {
             o.watch = Seconds(3);
             o.count = 4;
         })},
        // A bare --watch followed by another option keeps its default.
        {{"--watch", "--json"}, with([](auto& o) {
             o.watch = Seconds(2);
             o.json = true;
         })},
        {{"--prometheus", "/var/lib/node/orrelin.prom", "--watch", "15"}, with([](auto& o) {
             o.prometheusFile = "/var/lib/node/orrelin.prom";
             o.watch = Seconds(15);
         })},
        {{"--source", "feed"}, with([](auto& o) { o.source = SourceChoice::feed; })},
        {{"--source", "direct"}, with([](auto& o) { o.source = SourceChoice::direct; })},
        {{"--source=auto"}, MonitorOptions{}},
        {{"--volume-interval", "0"}, with([](auto& o) { o.volumeInterval = Seconds(0); })},
        {{"--volume-interval", "300"}, with([](auto& o) { o.volumeInterval = Seconds(300); })},
        {{"--thresholds", "limits.json", "--all"}, with([](auto& o) {
             o.thresholdsFile = "limits.json";
             o.allTemperatures = true;
         })},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const CommandLine parsed = parse(row.arguments);
        ASSERT_TRUE(std::holds_alternative<MonitorOptions>(parsed))
            << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<MonitorOptions>(parsed), row.expected);
    }
}

TEST(MonitorOptionsTests, RefusesEachMistakeWithOneLine) {
    struct Row {
        std::vector<std::string> arguments;
        const char* mentions;
    };
    const std::vector<Row> rows{
        {{"--bogus"}, "--bogus"},
        {{"extra"}, "extra"},
        {{"--watch", "soon"}, "soon"},
        {{"--watch", "0"}, "above 0"},
        {{"--watch", "-1"}, "-1"},
        {{"--watch", "inf"}, "inf"},
        {{"--watch", "nan"}, "nan"},
        {{"--watch", "2", "3"}, "3"},
        {{"--count", "3"}, "--watch"},
        {{"--watch", "--count", "0"}, "--count"},
        {{"--watch", "--count"}, "--count"},
        {{"--watch", "--count", "many"}, "many"},
        {{"--source", "helper"}, "helper"},
        {{"--source"}, "--source"},
        {{"--volume-interval", "-5"}, "-5"},
        {{"--prometheus"}, "--prometheus"},
        {{"--prometheus", ""}, "--prometheus"},
        {{"--thresholds"}, "--thresholds"},
        {{"--json=maybe"}, "maybe"},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const CommandLine parsed = parse(row.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        const std::string& message = std::get<UsageError>(parsed).message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_NE(message.find(row.mentions), std::string::npos) << message;
    }
}

TEST(MonitorOptionsTests, AnswersHelpAndVersion) {
    const CommandLine help = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<InformationRequest>(help));
    for (const char* option :
         {"--watch", "--count", "--json", "--prometheus", "--source", "--volume-interval",
          "--thresholds", "--all", "--version", "cpu-temperature"}) {
        EXPECT_NE(std::get<InformationRequest>(help).text.find(option), std::string::npos)
            << option;
    }
    const CommandLine version = parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<InformationRequest>(version));
    EXPECT_EQ(std::get<InformationRequest>(version).text,
              "orrelin " + std::string(monitorVersion()) + "\n");
    EXPECT_FALSE(monitorVersion().empty());
}

}  // namespace
}  // namespace orrelin::monitor
