// The SMC through the AppleSMC user client on the simulated Mac: readings worked out by hand
// from the bytes of keys the test gives the driver, the same readings as the image transport
// gives for the same image, the IOKit objects given back, and what a failing Mac makes of the
// bridge's statuses.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrrelinCore/SMC/SMCClient.hpp"
#include "OrrelinCore/SMC/SMCCodec.hpp"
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

// Four characters, the first in the most significant byte, as the driver numbers keys and types.
std::uint32_t fourCharacters(const char (&text)[5]) {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        code = (code << 8) | static_cast<std::uint8_t>(text[i]);
    }
    return code;
}

// A key of the driver as the tables below write it: name, type and value bytes.
struct HandKey {
    const char* label;  // the key and what its bytes decode to, worked out by hand
    char name[5];
    char type[5];
    std::vector<std::uint8_t> bytes;
    enum class Decode { temperature, rpm, none } decode;
    std::optional<double> value;  // absent: the read fails (the driver refuses the key)
    bool refused = false;
};

// sp78: a signed 16-bit big-endian number of 1/256 °C. fpe2: an unsigned 16-bit big-endian
// number of 1/4 RPM.
const std::vector<HandKey>& handKeys() {
    using Decode = HandKey::Decode;
    static const std::vector<HandKey> keys = {
        {"FNum ui8 0x02 -> two fans", "FNum", "ui8 ", {0x02}, Decode::none, std::nullopt},
        {"TC0P sp78 0x3A80 -> 58.5 C", "TC0P", "sp78", {0x3A, 0x80}, Decode::temperature, 58.5},
        {"TB0T sp78 0x1E40 -> 30.25 C", "TB0T", "sp78", {0x1E, 0x40}, Decode::temperature, 30.25},
        {"TG0P sp78 0xFB00 -> -5 C (negative)",
         "TG0P",
         "sp78",
         {0xFB, 0x00},
         Decode::temperature,
         -5.0},
        {"TM0P sp78 0xFFC0 -> -0.25 C (negative, below one degree)",
         "TM0P",
         "sp78",
         {0xFF, 0xC0},
         Decode::temperature,
         -0.25},
        {"TC0D sp78 0x4000, refused by the driver",
         "TC0D",
         "sp78",
         {0x40, 0x00},
         Decode::temperature,
         std::nullopt,
         true},
        {"F0Ac fpe2 0x1194 -> 1125 RPM", "F0Ac", "fpe2", {0x11, 0x94}, Decode::rpm, 1125.0},
        {"F0Mn fpe2 0x0960 -> 600 RPM", "F0Mn", "fpe2", {0x09, 0x60}, Decode::rpm, 600.0},
        {"F0Mx fpe2 0x5DC0 -> 6000 RPM", "F0Mx", "fpe2", {0x5D, 0xC0}, Decode::rpm, 6000.0},
        {"F1Ac fpe2 0x0000 -> 0 RPM (a stopped fan)",
         "F1Ac",
         "fpe2",
         {0x00, 0x00},
         Decode::rpm,
         0.0},
    };
    return keys;
}

// The driver's keys and refusals from the table, not from an image.
void scriptDriver(SMCDriver& driver, const std::vector<HandKey>& keys) {
    driver.keys.clear();
    for (const HandKey& key : keys) {
        SMCKey driverKey{fourCharacters(key.name),
                         fourCharacters(key.type),
                         static_cast<std::uint32_t>(key.bytes.size()),
                         {}};
        std::copy(key.bytes.begin(), key.bytes.end(), driverKey.bytes.begin());
        driver.keys.push_back(driverKey);
        if (key.refused) {
            driver.failingKeys[driverKey.code] = 0x84;
        }
    }
}

TEST_F(DarwinSMCTests, EachKeyReadsAsWorkedOutByHand) {
    scriptDriver(machine().smc, handKeys());
    SMCClient client;
    for (const HandKey& key : handKeys()) {
        SCOPED_TRACE(key.label);
        std::optional<double> value;
        try {
            const SMCKeyDescriptor descriptor = client.describe(key.name);
            EXPECT_EQ(descriptor.type, std::string(key.type, 4));
            EXPECT_EQ(descriptor.size, key.bytes.size());
            const SMCBytes bytes = client.readBytes(descriptor);
            EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), key.bytes);
            switch (key.decode) {
                case HandKey::Decode::temperature:
                    value = SMCCodec::temperature(descriptor.type, bytes);
                    break;
                case HandKey::Decode::rpm:
                    value = SMCCodec::rpm(descriptor.type, bytes);
                    break;
                case HandKey::Decode::none:
                    continue;
            }
        } catch (const Error& error) {
            EXPECT_TRUE(key.refused) << error.what();
            EXPECT_EQ(error, Error::call(0x1084));
        }
        EXPECT_EQ(value, key.value);
    }
}

// The samplers on the same driver: the believable temperatures (the negative ones are not), the
// fans with their rated speeds, a stopped fan among them, and nothing of the refused key.
TEST_F(DarwinSMCTests, TheSamplersReadTheKeysAsWorkedOutByHand) {
    scriptDriver(machine().smc, handKeys());
    const Readings readings = read();
    EXPECT_EQ(readings.temperatures, Temperatures({{"TC0P", SensorGroup::cpu, 58.5},
                                                   {"TB0T", SensorGroup::battery, 30.25}}));
    EXPECT_EQ(readings.fans,
              Fans({{0, 1125.0, 600.0, 6000.0}, {1, 0.0, std::nullopt, std::nullopt}}));
    // The refused key cannot be described, so it is not listed either.
    EXPECT_EQ(readings.keys,
              (std::vector<std::string>{"FNum 1", "TC0P 2", "TB0T 2", "TG0P 2", "TM0P 2", "F0Ac 2",
                                        "F0Mn 2", "F0Mx 2", "F1Ac 2"}));
}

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
