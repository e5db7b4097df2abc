// The built helper as a real process, on each system's own container and instance identity: it
// publishes the simulated SMC of the example image at start and on every tick, "--quit" ends it,
// and a second start leaves the running one alone. The Linux-only behaviour (signals, the
// instance lock, autostart entries, faults) is checked in Linux/SensorsHelperTests.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The system's own installation, from the Linux/ or Darwin/ folder beside this file.
#include "HelperInstallation.hpp"
#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/HelperProcessTimes.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/ChildProcess.hpp"

#if !defined(ORRELIN_SENSORS_EXECUTABLE) || !defined(ORRELIN_PROJECT_VERSION)
#error "the tests run the built helper (ORRELIN_SENSORS_EXECUTABLE) of this version"
#endif

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orrelin::testing::ChildProcess;
using orrelin::testing::eventually;

using orrelin::testing::helperExitTime;
using orrelin::testing::helperStartTime;
using orrelin::testing::helperTickTime;

class SensorsHelperProcessTests : public ::testing::Test {
protected:
    testing::TemporaryDirectory directory;
    std::unique_ptr<testing::HelperInstallation> installation;

    void SetUp() override {
        ASSERT_FALSE(directory.path().empty());
        installation = std::make_unique<testing::HelperInstallation>(directory.path());
        if (!installation->reasonToSkip().empty()) {
            GTEST_SKIP() << installation->reasonToSkip();
        }
        ASSERT_FALSE(installation->feed().empty());
    }

    void TearDown() override {
        // Every helper ends before the installation goes.
        processes_.clear();
        installation.reset();
    }

    ChildProcess& launch(const std::vector<std::string>& arguments = {}) {
        const fs::path stem = directory.path() / ("process-" + std::to_string(processes_.size()));
        processes_.push_back(std::make_unique<ChildProcess>(installation->executable(), arguments,
                                                            installation->environment(), stem));
        EXPECT_TRUE(processes_.back()->started());
        return *processes_.back();
    }

    // A running helper whose first feed exists.
    ChildProcess& startHelper() {
        ChildProcess& helper = launch();
        EXPECT_TRUE(eventually(helperStartTime, [&] { return fs::exists(installation->feed()); }))
            << helper.standardError();
        return helper;
    }

    // Runs "--quit" and expects it and `helper` to end with status 0, the quitting one silently.
    void quit(ChildProcess& helper) {
        ChildProcess& quitting = launch({"--quit"});
        EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
        EXPECT_EQ(quitting.standardOutput() + quitting.standardError(), "");
        EXPECT_EQ(helper.waitForExit(helperExitTime), 0);
    }

private:
    std::vector<std::unique_ptr<ChildProcess>> processes_;
};

TEST_F(SensorsHelperProcessTests,
       PublishesTheImagesReadingsAtStartThenOnEveryTickUntilAskedToQuit) {
    ChildProcess& helper = startHelper();
    const auto first = SensorFeedStore::read(installation->feed());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->helperVersion, ORRELIN_PROJECT_VERSION);
    EXPECT_TRUE(SensorFeedStore::isFresh(*first, currentDate()));
    // The example image's readable "T" keys in group order, then by key: a key without a group
    // (Tc0C), of another type (TB1T) or with an implausible value (TG0D at 0, Ts1P at -127) is
    // left out.
    Temperatures temperatures;
    temperatures.readings = {
        {"TC0D", SensorGroup::cpu, 58.5},      {"TC0P", SensorGroup::cpu, 52.25},
        {"TC1C", SensorGroup::cpu, 55.0},      {"TG0P", SensorGroup::gpu, 47.0},
        {"TM0P", SensorGroup::memory, 41.5},   {"Tm0P", SensorGroup::memory, 43.0},
        {"TH0P", SensorGroup::storage, 38.75}, {"TB0T", SensorGroup::battery, 31.5},
        {"TW0P", SensorGroup::wireless, 44.0}, {"Ts0P", SensorGroup::enclosure, 33.25},
        {"TA0P", SensorGroup::airflow, 29.5},  {"Ta0P", SensorGroup::airflow, 27.75},
    };
    Fans fans;
    fans.readings = {{0, 2160.0, 1200.0, 6000.0}, {1, 2050.0, 1200.0, 5800.0}};
    EXPECT_EQ(first->temperatures, temperatures);
    EXPECT_EQ(first->fans, fans);

    std::optional<SensorFeed> later;
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        later = SensorFeedStore::read(installation->feed());
        return later && later->timestamp > first->timestamp;
    }));
    quit(helper);
    EXPECT_EQ(helper.standardOutput() + helper.standardError(), "");
}

TEST_F(SensorsHelperProcessTests, QuitWithoutARunningHelperSucceedsQuietly) {
    ChildProcess& quitting = launch({"--quit"});
    EXPECT_EQ(quitting.waitForExit(helperExitTime), 0);
    EXPECT_EQ(quitting.standardOutput() + quitting.standardError(), "");
    EXPECT_FALSE(fs::exists(installation->feed()));
}

TEST_F(SensorsHelperProcessTests, HelpAndVersionPrintALineOfTextAndRunNothing) {
    struct Row {
        std::vector<std::string> arguments;
        std::string expectedStart;
    };
    const Row rows[] = {
        {{"--help"}, "Usage: OrrelinSensors [--quit | --login-item=on|off | --help | --version]\n"},
        {{"--version"}, std::string("OrrelinSensors ") + ORRELIN_PROJECT_VERSION + "\n"},
        // Asked beside a command that would run or change something, the text still wins.
        {{"--login-item=on", "--version"}, std::string("OrrelinSensors ") + ORRELIN_PROJECT_VERSION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        ChildProcess& asking = launch(row.arguments);
        EXPECT_EQ(asking.waitForExit(helperExitTime), 0);
        EXPECT_TRUE(asking.standardOutput().starts_with(row.expectedStart))
            << asking.standardOutput();
        EXPECT_EQ(asking.standardError(), "");
    }
    // No helper ran: nothing was published.
    EXPECT_FALSE(fs::exists(installation->feed()));
}

TEST_F(SensorsHelperProcessTests, ASecondHelperLeavesAtOnceAndTheFirstRunsOn) {
    ChildProcess& first = startHelper();
    ChildProcess& second = launch();
    EXPECT_EQ(second.waitForExit(helperStartTime), 0);
    EXPECT_EQ(second.standardOutput() + second.standardError(), "");
    EXPECT_EQ(first.waitForExit(0ms), std::nullopt);
    // The first one still publishes, and still answers "--quit".
    const auto before = SensorFeedStore::read(installation->feed());
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(eventually(helperTickTime, [&] {
        const auto now = SensorFeedStore::read(installation->feed());
        return now && now->timestamp > before->timestamp;
    }));
    quit(first);
}

}  // namespace
}  // namespace orrelin
