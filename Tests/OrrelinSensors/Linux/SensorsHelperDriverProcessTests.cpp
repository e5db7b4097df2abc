// The built helper on a driver that lists absurdly many keys: the applesmc listing of a fixture,
// mounted over /sys in a private mount namespace, announces 2^31 - 1 keys. Walked key by key that
// would take hours; the helper refuses the listing, publishes its first feed at once (without
// readings) and ends on --quit with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "HelperInstallation.hpp"
#include "OrrelinCore/SensorFeedStore.hpp"
#include "OrrelinSensors/HelperProcessTimes.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/PrivateMounts.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using orrelin::testing::ChildProcess;
using orrelin::testing::eventually;

TEST(SensorsHelperDriverProcessTests, AListingOfAbsurdlyManyKeysIsRefusedAndTheHelperRunsOn) {
    if (const std::string reason = testing::reasonNoPrivateMounts(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    testing::TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    const fs::path sys = directory.path() / "sys";
    fs::copy(fs::path(ORRELIN_FIXTURES_DIR) / "applesmc-listing" / "sys", sys,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::ofstream(sys / "devices/platform/applesmc.768/hwmon/hwmon0/key_count", std::ios::trunc)
        << "2147483647\n";

    testing::HelperInstallation installation(directory.path());
    auto environment = installation.environment();
    environment.erase("ORRELIN_SMC_IMAGE");  // the driver under /sys, not an image
    environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
    ChildProcess helper(testing::unshareProgram,
                        testing::inPrivateMounts("mount --bind \"$0\" /sys && exec \"$1\"",
                                                 {sys.string(), ORRELIN_SENSORS_EXECUTABLE}),
                        environment, directory.path() / "helper");
    ASSERT_TRUE(helper.started());

    // The first feed comes before the first tick, and holds no SMC reading.
    ASSERT_TRUE(eventually(testing::helperStartTime,
                           [&] { return SensorFeedStore::read(installation.feed()).has_value(); }))
        << helper.standardError();
    const auto feed = SensorFeedStore::read(installation.feed());
    ASSERT_TRUE(feed.has_value());
    EXPECT_EQ(feed->temperatures, std::nullopt);
    EXPECT_EQ(feed->fans, std::nullopt);

    ChildProcess quitting(installation.executable(), {"--quit"}, installation.environment(),
                          directory.path() / "quit");
    EXPECT_EQ(quitting.waitForExit(testing::helperExitTime), 0);
    EXPECT_EQ(helper.waitForExit(testing::helperExitTime), 0) << helper.standardError();
}

}  // namespace
}  // namespace orrelin
