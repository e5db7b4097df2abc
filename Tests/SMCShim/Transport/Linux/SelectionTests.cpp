// Which transport a machine gets: an image named in the environment and nothing else, then
// applesmc, then hwmon, then no service at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SMCShim/Transport/KeyStoreProbe.hpp"
#include "SMCShim/SMCShim.h"
#include "SMCShim/Transport/KeyStore.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"

namespace orrelin::smc {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = ORRELIN_FIXTURES_DIR;
const fs::path kExample = ORRELIN_EXAMPLE_IMAGE;

TEST(SelectionTests, PrefersTheImageThenAppleSMCThenHwmon) {
    struct Row {
        const char* what;
        std::optional<fs::path> image;
        fs::path root;
        const char* key;  // a key only the expected transport has; nullptr: no service
        const char* type;
    };
    const Row rows[] = {
        {"image over sensors", kExample, kFixtures / "hwmon-laptop", "RPlt", "ch8*"},
        {"unreadable image", kFixtures / "images/none.smc.json", kFixtures / "hwmon-laptop",
         nullptr, nullptr},
        {"refused image", kFixtures / "images/refused-odd-hex.smc.json",
         kFixtures / "applesmc-labels", nullptr, nullptr},
        {"applesmc over hwmon", std::nullopt, kFixtures / "applesmc-labels", "TC0P", "flt "},
        {"hwmon", std::nullopt, kFixtures / "hwmon-laptop", "TC00", "flt "},
        {"chips without sensors", std::nullopt, kFixtures / "hwmon-no-sensors", nullptr, nullptr},
        {"no sys at all", std::nullopt, kFixtures / "no-such-root", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<Transport> transport = openTransport(row.image, row.root);
        ASSERT_EQ(transport != nullptr, row.key != nullptr);
        if (transport) {
            EXPECT_EQ(probe::typeOf(*transport, row.key), row.type);
        }
    }
    // The machine with both applesmc and a coretemp chip is served by both: the SMC's keys and
    // the processor's sensors, which the SMC does not see.
    std::unique_ptr<Transport> mac = openTransport(std::nullopt, kFixtures / "applesmc-labels");
    ASSERT_TRUE(mac);
    EXPECT_EQ(probe::typeOf(*mac, "TC0P"), "flt ");
    EXPECT_EQ(probe::typeOf(*mac, "TC00"), "flt ");
}

// A hwmon name that the SMC beside it already has is passed over, so no key is served twice and
// the SMC's own value is the one its key reads.
TEST(SelectionTests, HwmonKeysBesideTheSMCTakeNamesItLacks) {
    const fs::path root = fs::path(::testing::TempDir()) / "selection-taken-names";
    fs::remove_all(root);
    const fs::path smc = root / "sys/devices/platform/applesmc.768";
    const fs::path core = root / "sys/devices/platform/coretemp.0/hwmon/hwmon1";
    fs::create_directories(smc / "hwmon/hwmon0");
    fs::create_directories(core);
    fs::create_directories(root / "sys/class/hwmon");
    fs::create_directory_symlink(smc / "hwmon/hwmon0", root / "sys/class/hwmon/hwmon0");
    fs::create_directory_symlink(core, root / "sys/class/hwmon/hwmon1");
    fs::create_directory_symlink(smc, smc / "hwmon/hwmon0/device");
    std::ofstream(smc / "name") << "applesmc\n";
    std::ofstream(smc / "temp1_label") << "TC00\n";  // what hwmon would call its first sensor
    std::ofstream(smc / "temp1_input") << "61000\n";
    std::ofstream(core / "name") << "coretemp\n";
    std::ofstream(core / "temp1_input") << "42000\n";

    std::unique_ptr<Transport> transport = openTransport(std::nullopt, root);
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->sensorName(fourCharCode("TC00")), (SensorName{"applesmc", ""}));
    EXPECT_EQ(transport->sensorName(fourCharCode("TC01")), (SensorName{"coretemp", ""}));
    EXPECT_EQ(probe::typeOf(*transport, "TC02"), std::nullopt);
    fs::remove_all(root);
}

TEST(SelectionTests, TheEnvironmentNamesTheImageForTheBridge) {
    setTransportOpener(nullptr);
    ASSERT_EQ(::setenv(kImageVariable, kExample.c_str(), 1), 0);
    std::unique_ptr<Transport> transport = openMachineTransport();
    ASSERT_TRUE(transport);
    EXPECT_EQ(probe::typeOf(*transport, "RPlt"), "ch8*");

    // A named image that cannot be read is no service, whatever else the machine has.
    ASSERT_EQ(::setenv(kImageVariable, (kFixtures / "images/none.smc.json").c_str(), 1), 0);
    EXPECT_EQ(openMachineTransport(), nullptr);
    io_connect_t connection = 7;
    EXPECT_EQ(smc_open(&connection), SMC_STATUS_NOT_FOUND);
    EXPECT_EQ(connection, 7u);
    ::unsetenv(kImageVariable);
}

// The drivers' /sys is read through the same system root as the rest of the platform layer, so
// a fixture machine's sensors are reached without mounting anything over the machine's own.
TEST(SelectionTests, TheSystemRootNamesTheDriversSys) {
    setTransportOpener(nullptr);
    ::unsetenv(kImageVariable);
    struct Row {
        const char* root;
        const char* key;  // a key only that root's transport serves; nullptr: no service
    };
    const Row rows[] = {
        {"hwmon-laptop", "TC00"},
        {"applesmc-labels", "TC0P"},
        {"no-such-root", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.root);
        ASSERT_EQ(::setenv("ORRELIN_SYSTEM_ROOT", (kFixtures / row.root).c_str(), 1), 0);
        std::unique_ptr<Transport> transport = openMachineTransport();
        ASSERT_EQ(transport != nullptr, row.key != nullptr);
        if (transport) {
            EXPECT_EQ(probe::typeOf(*transport, row.key), "flt ");
        }
    }
    ::unsetenv("ORRELIN_SYSTEM_ROOT");
}

}  // namespace
}  // namespace orrelin::smc
