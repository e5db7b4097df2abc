// The SMC through the AppleSMC user client on the simulated Mac: the same readings as the image
// transport gives for the same image, the IOKit objects given back, and what a failing Mac
// makes of the bridge's statuses.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/SMC/SMCClient.hpp"
#include "OrrelinCore/Samplers/FanSampler.hpp"
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "SimulatedMacTest.hpp"

namespace orrelin::darwin_simulation {
namespace {

using Error = SMCClient::SMCError;

constexpr std::int32_t kNotFound = -536870160;  // 0xE00002F0
constexpr std::int32_t kIOError = -536870212;   // 0xE00002BC

struct Readings {
    std::optional<Temperatures> temperatures;
    std::optional<Fans> fans;
    std::vector<std::string> keys;  // every key the SMC lists, with its type and size

    bool operator==(const Readings&) const = default;
};

// Everything the system reads from the SMC, through whichever transport is chosen now.
Readings read() {
    Readings readings;
    {
        TemperatureSampler temperatures;
        readings.temperatures = temperatures.sample();
        readings.temperatures = temperatures.sample();  // the second pass reads known keys only
        FanSampler fans;
        readings.fans = fans.sample();
    }
    try {
        SMCClient client;
        for (const SMCKeyDescriptor& key : client.keys("")) {
            readings.keys.push_back(key.name + " " + std::to_string(key.size));
        }
    } catch (const Error&) {
    }
    return readings;
}

class DarwinSMCTests : public SimulatedMacTest {
protected:
    void TearDown() override {
        smc::setTransportOpener({});
        SimulatedMacTest::TearDown();
    }
};

TEST_F(DarwinSMCTests, ReadsWhatTheImageTransportReadsFromTheSameImage) {
    const std::string images[] = {ORRELIN_EXAMPLE_IMAGE, ORRELIN_IMAGES_DIR "/small.smc.json",
                                  ORRELIN_IMAGES_DIR "/skipped-keys.smc.json"};
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        smc::setTransportOpener([image] { return smc::openImageTransport(image); });
        const Readings expected = read();

        machine().smc.keys = imageKeys(image);
        smc::setTransportOpener({});  // the machine's own: the AppleSMC user client
        const Readings simulated = read();

        EXPECT_EQ(simulated, expected);
        EXPECT_FALSE(simulated.keys.empty());
        EXPECT_GT(calls("IOConnectCallStructMethod"), 0);
        // Every connection opened was closed, every service released.
        EXPECT_EQ(calls("IOServiceOpen"), calls("IOServiceClose"));
        EXPECT_TRUE(outstanding().empty());
    }
}

TEST_F(DarwinSMCTests, TheExampleMachineHasTemperaturesAndFans) {
    machine().smc.keys = imageKeys(ORRELIN_EXAMPLE_IMAGE);
    const Readings readings = read();
    ASSERT_TRUE(readings.temperatures);
    EXPECT_FALSE(readings.temperatures->readings.empty());
    ASSERT_TRUE(readings.fans);
    EXPECT_EQ(readings.fans->readings.size(), 2u);
}

TEST_F(DarwinSMCTests, AFailingMacGivesTheBridgesStatuses) {
    struct Row {
        const char* label;
        bool registered;
        std::int32_t openStatus;
        std::optional<Error> error;
        int opens;  // IOServiceOpen calls
    };
    const Row rows[] = {
        {"no AppleSMC service", false, 0, Error::open(kNotFound), 0},
        {"IOServiceOpen refused", true, kIOError, Error::open(kIOError), 1},
        {"opens", true, 0, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().smc.registered = row.registered;
        machine().smc.openStatus = row.openStatus;
        machine().smc.keys = imageKeys(ORRELIN_IMAGES_DIR "/small.smc.json");
        std::optional<Error> error;
        try {
            SMCClient client;
            EXPECT_EQ(client.keyCount(), 5u);
        } catch (const Error& thrown) {
            error = thrown;
        }
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(calls("IOServiceOpen"), row.opens);
        EXPECT_EQ(calls("IOServiceClose"), row.error ? 0 : 1);
        // The matching dictionary was consumed and the service released on every path.
        EXPECT_TRUE(outstanding().empty());
    }
}

TEST_F(DarwinSMCTests, ADriverErrorOnOneKeyFailsThatKeyAlone) {
    machine().smc.keys = imageKeys(ORRELIN_EXAMPLE_IMAGE);
    const Readings healthy = read();
    ASSERT_TRUE(healthy.temperatures);
    ASSERT_GE(healthy.temperatures->readings.size(), 2u);
    const std::string broken = healthy.temperatures->readings.front().key;

    std::uint32_t code = 0;
    for (const char c : broken) {
        code = (code << 8) | static_cast<std::uint8_t>(c);
    }
    machine().smc.failingKeys[code] = 0x84;
    {
        SMCClient client;
        std::optional<Error> error;
        try {
            (void)client.describe(broken);
        } catch (const Error& thrown) {
            error = thrown;
        }
        EXPECT_EQ(error, Error::call(0x1084));
    }
    const Readings readings = read();
    ASSERT_TRUE(readings.temperatures);
    EXPECT_EQ(readings.temperatures->readings.size(), healthy.temperatures->readings.size() - 1);
    for (const auto& reading : readings.temperatures->readings) {
        EXPECT_NE(reading.key, broken);
    }
    EXPECT_EQ(readings.fans, healthy.fans);
}

}  // namespace
}  // namespace orrelin::darwin_simulation
