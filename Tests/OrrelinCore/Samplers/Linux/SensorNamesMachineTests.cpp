// The driver's names of each sensor, from the hwmon and applesmc files of a fixture machine
// through the bridge to the samplers' readings: a coretemp with its package and core labels, a
// Super-I/O chip with labelled temperatures and fans, a graphics card, a chip without a `name`
// file, and applesmc beside them, whose keys and fans come first and stay the SMC's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;

const fs::path kNamedChips = fs::path(ORRELIN_FIXTURES_DIR) / "hwmon-named";

// Every sampler in one test opens its connection on this root.
class SensorNamesMachineTests : public ::testing::Test {
protected:
    void serve(const fs::path& root) {
        smc::setTransportOpener([root] { return smc::openTransport(std::nullopt, root); });
    }
    void TearDown() override { smc::setTransportOpener(nullptr); }
};

using Temperature = std::tuple<std::string, SensorGroup, double, std::string, std::string>;
using Fan = std::tuple<std::int64_t, std::string, double, std::string, std::string>;

std::vector<Temperature> temperatures(const Temperatures& sample) {
    std::vector<Temperature> result;
    for (const TemperatureReading& reading : sample.readings) {
        result.emplace_back(reading.key, reading.group, reading.celsius, reading.chip,
                            reading.label);
    }
    return result;
}

std::vector<Fan> fans(const Fans& sample) {
    std::vector<Fan> result;
    for (const FanReading& reading : sample.readings) {
        result.emplace_back(reading.index, reading.name(), reading.rpm, reading.chip,
                            reading.label);
    }
    return result;
}

TEST_F(SensorNamesMachineTests, NamesEverySensorByItsChipAndLabelBesideTheSMC) {
    serve(kNamedChips);
    TemperatureSampler temperatureSampler;
    const std::optional<Temperatures> sample = temperatureSampler.sample();
    ASSERT_TRUE(sample);
    const std::string nameless = "/sys/devices/platform/acme-sensor.0";
    const std::vector<Temperature> expected = {
        {"TC00", SensorGroup::cpu, 48.0, "coretemp", "Package id 0"},
        {"TC01", SensorGroup::cpu, 45.0, "coretemp", "Core 0"},
        {"TC02", SensorGroup::cpu, 47.0, "coretemp", "Core 1"},
        {"TC03", SensorGroup::cpu, 46.0, "coretemp", "Core 4"},
        {"TC0P", SensorGroup::cpu, 50.25, "applesmc", ""},  // the SMC's key names it
        {"TG00", SensorGroup::gpu, 52.0, "amdgpu", "edge"},
        {"TG01", SensorGroup::gpu, 61.0, "amdgpu", "junction"},
        {"TG02", SensorGroup::gpu, 58.0, "amdgpu", "mem"},
        {"TG0P", SensorGroup::gpu, 55.0, "applesmc", ""},
        // The chip without a name, by its device path; of no known driver, a board sensor.
        {"Ts00", SensorGroup::enclosure, 31.0, nameless, ""},
        {"Ts01", SensorGroup::enclosure, 33.5, nameless, ""},
        {"Ts02", SensorGroup::enclosure, 34.0, "nct6779", "SYSTIN"},
        {"Ts03", SensorGroup::enclosure, 39.5, "nct6779", "CPUTIN"},
        {"Ts0P", SensorGroup::enclosure, 30.0, "applesmc", ""},
    };
    EXPECT_EQ(temperatures(*sample), expected);

    FanSampler fanSampler;
    const std::optional<Fans> fanSample = fanSampler.sample();
    ASSERT_TRUE(fanSample);
    const std::vector<Fan> expectedFans = {
        {0, "Left side", 2000, "applesmc", "Left side"},  // the driver's trailing blanks cut
        {1, "Right side", 1940, "applesmc", "Right side"},
        {2, "Fan 3", 1800, "amdgpu", ""},  // numbered after the SMC's own fans
        {3, "CPU_FAN", 1250, "nct6779", "CPU_FAN"},
        {4, "Front intake", 830, "nct6779", "Front intake"},
    };
    EXPECT_EQ(fans(*fanSample), expectedFans);
    EXPECT_EQ(fanSample->readings[3].minimumRPM, 300.0);
}

// Labels as a driver or a broken file may leave them: far too long, with control characters,
// with bytes that are not UTF-8. Each comes out as text that is safe to carry: well-formed, cut
// at a character boundary, without the white space around it.
TEST_F(SensorNamesMachineTests, MakesOddLabelsSafeText) {
    const fs::path root = fs::path(::testing::TempDir()) /
                          ("orrelin-odd-labels-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path chip = root / "sys/devices/platform/coretemp.0/hwmon/hwmon0";
    fs::create_directories(chip);
    fs::create_directories(root / "sys/class/hwmon");
    fs::create_directory_symlink(chip, root / "sys/class/hwmon/hwmon0");
    std::ofstream(chip / "name") << "coretemp\n";
    struct Row {
        const char* what;
        std::string label;
        std::string shown;
    };
    const std::string accented = "\xC3\xA9";  // é, two bytes
    const Row rows[] = {
        {"10 KiB", std::string(10 * 1024, 'x'), std::string(64, 'x')},
        {"cut inside a character", std::string(63, 'x') + accented, std::string(63, 'x')},
        {"cut after a blank", std::string(63, 'x') + " tail", std::string(63, 'x')},
        {"control characters", "Core\t0\x01\n", "Core\t0\x01"},
        {"invalid UTF-8", "Core \xFF 1", "Core \xEF\xBF\xBD 1"},
        {"blanks around", "  Package id 0  \n", "Package id 0"},
    };
    int n = 1;
    for (const Row& row : rows) {
        const std::string stem = "temp" + std::to_string(n++);
        std::ofstream(chip / (stem + "_input")) << "40000\n";
        std::ofstream(chip / (stem + "_label"), std::ios::binary) << row.label;
    }
    serve(root);
    TemperatureSampler sampler;
    const std::optional<Temperatures> sample = sampler.sample();
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->readings.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(sample->readings[i].label, rows[i].shown);
        EXPECT_EQ(sample->readings[i].chip, "coretemp");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace orrelin
