// The helper's timing, on a run loop whose clock the test moves instead of waiting: the login
// item registered and the first feed published during start(), in that order, then one publish
// per tick every 2 seconds, with the tolerance of half a second handed to the loop as its timer
// slack. Linux's run loop is the one whose clock a test can move.
#include "OrrelinSensors/SensorsHelper.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <vector>

#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/Linux/ApplicationSystem.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/FakeSMC.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Time moves only in waits, straight to each deadline; `onWait` runs before each wait, and the
// wait after `waits` of them reports termination.
class SteppedRunLoopSystem final : public sensors::RunLoopSystem {
public:
    nanoseconds clock{100s};
    std::size_t waits = 0;
    std::vector<nanoseconds> deadlines;
    std::vector<nanoseconds> slacks;
    std::function<void()> onWait;

    nanoseconds now() override { return clock; }
    bool waitUntil(nanoseconds deadline) override {
        if (onWait) {
            onWait();
        }
        deadlines.push_back(deadline);
        if (deadlines.size() > waits || deadline == forever) {
            return true;
        }
        clock = std::max(clock, deadline);
        return false;
    }
    void setTimerSlack(nanoseconds slack) override { slacks.push_back(slack); }
};

TEST(SensorsHelperScheduleTests, PublishesAtStartThenEveryTwoSecondsWithHalfASecondOfSlack) {
    testing::TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    setenv("XDG_RUNTIME_DIR", directory.path().c_str(), 1);
    setenv("ORRELIN_SMC_IMAGE", ORRELIN_EXAMPLE_IMAGE, 1);
    const fs::path feed = directory.path() / "group.kelbo.orrelin" / "sensors.json";

    auto owned = std::make_unique<SteppedRunLoopSystem>();
    SteppedRunLoopSystem& system = *owned;
    sensors::Application application(std::move(owned));
    const auto helper = std::make_shared<SensorsHelper>(application, mainBundle());
    helper->start();

    // The first feed is there before the loop runs at all.
    EXPECT_TRUE(SensorFeedStore::read(feed).has_value());
    ASSERT_NE(helper->timer, nullptr);
    EXPECT_EQ(helper->timer->interval(), 2s);
    EXPECT_EQ(helper->timer->fireDate(), 102s);  // 2 s after start
    EXPECT_EQ(helper->timer->tolerance(), 500ms);

    // Each wait finds the feed of the previous publish and removes it, so each tick shows its
    // own publish.
    std::vector<bool> published;
    system.onWait = [&] {
        published.push_back(SensorFeedStore::read(feed).has_value());
        fs::remove(feed);
    };
    system.waits = 3;
    application.run();
    EXPECT_EQ(system.slacks, std::vector<nanoseconds>{500ms});
    EXPECT_EQ(system.deadlines, (std::vector<nanoseconds>{102s, 104s, 106s, 108s}));
    EXPECT_EQ(published, (std::vector<bool>{true, true, true, true}));
}

TEST(SensorsHelperScheduleTests, AnInstalledHelperRegistersAtLoginBeforeItFirstTouchesTheSMC) {
    testing::TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    setenv("XDG_RUNTIME_DIR", directory.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (directory.path() / "config").c_str(), 1);
    unsetenv("ORRELIN_SMC_IMAGE");
    const fs::path entry =
        directory.path() / "config" / "autostart" / "kelbo.orrelin.sensors.desktop";
    const fs::path feed = directory.path() / "group.kelbo.orrelin" / "sensors.json";

    // The first publish is the first time the helper talks to the SMC: note what the file
    // system holds at that moment.
    testing::FakeSMC smc;
    smc.addKey("TC0P", "sp78", {0x34, 0x40});
    std::optional<bool> registeredAtFirstCall;
    std::optional<bool> feedAtFirstCall;
    smc.setReplyHook([&](const smc_param_block&, smc_param_block&) {
        if (!registeredAtFirstCall) {
            registeredAtFirstCall = fs::exists(entry);
            feedAtFirstCall = fs::exists(feed);
        }
    });

    Bundle installed;
    installed.identifier = "kelbo.orrelin.sensors";
    installed.shortVersion = "9.8.7";
    installed.path = directory.path() / "Applications" / "Orrelin Sensors.app";
    sensors::Application application(std::make_unique<SteppedRunLoopSystem>());
    const auto helper = std::make_shared<SensorsHelper>(application, installed);
    helper->start();

    EXPECT_EQ(registeredAtFirstCall, std::optional<bool>(true));
    EXPECT_EQ(feedAtFirstCall, std::optional<bool>(false));
    const auto published = SensorFeedStore::read(feed);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->helperVersion, "9.8.7");
    ASSERT_TRUE(published->temperatures.has_value());
    EXPECT_EQ(published->temperatures->readings.size(), 1u);
}

}  // namespace
}  // namespace orrelin
