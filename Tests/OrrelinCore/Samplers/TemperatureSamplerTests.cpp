// TemperatureSampler against the programmable fake: the unavailable latch, discovery once,
// which keys are read, the plausible window, and the round trips of each call.
#include "OrrelinCore/Samplers/TemperatureSampler.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "Support/Allocations/AllocationCounter.hpp"
#include "Support/FakeSMC.hpp"

namespace orrelin {
namespace {

using testing::FakeSMC;
using enum SensorGroup;
using Bytes = std::vector<std::uint8_t>;

Bytes sp78(double celsius) {
    const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(celsius * 256));
    return {static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw)};
}

Bytes flt(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

TEST(TemperatureSamplerOpenTests, WithoutAnSMCGivesUpForGood) {
    struct Row {
        const char* label;
        bool serviceMissing;
        kern_return_t openStatus;
    };
    const Row rows[] = {{"no service", true, 0},
                        {"open refused", false, static_cast<kern_return_t>(0xE00002E2)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        fake.addKey("TC0P", "sp78", sp78(50));
        fake.setServiceMissing(row.serviceMissing);
        fake.setOpenStatus(row.openStatus);
        TemperatureSampler sampler;
        EXPECT_EQ(sampler.sample(), std::nullopt);
        // Even once the SMC would answer, the sampler does not look again.
        fake.setServiceMissing(false);
        fake.setOpenStatus(0);
        EXPECT_EQ(sampler.sample(), std::nullopt);
        EXPECT_EQ(fake.serviceLookups(), 1);
        EXPECT_EQ(fake.calls(), 0);
        EXPECT_EQ(fake.openConnections(), 0);
    }
}

class TemperatureSamplerTests : public ::testing::Test {
protected:
    FakeSMC fake;  // outlives the sampler and its connection
    std::optional<TemperatureSampler> sampler{std::in_place};
};

TEST_F(TemperatureSamplerTests, DiscoversOnceThenReadsOnlyTheKeptKeys) {
    fake.addKey("TA0P", "sp78", sp78(30));
    fake.addKey("TG0D", "flt ", flt(60.25f));
    fake.addKey("TC1C", "sp78", sp78(45.5));
    fake.addKey("Tm0P", "sp78", sp78(40));
    fake.addKey("FNum", "ui8 ", {2});
    fake.addKey("TC0P", "flt ", flt(52.0f));
    fake.addKey("TM0S", "sp78", sp78(41));
    fake.addKey("TC2C", "ui16", {0x00, 0x32});  // a type that is not a temperature
    fake.addKey("TZ0P", "sp78", sp78(50));      // no group for this prefix
    fake.addKey("Tc0x", "sp78", sp78(50));      // nor for a lower-case c
    fake.addKey("TCXC", "SP78", sp78(50));      // types compare exactly

    // Listed by group, then key; not in the SMC's index order.
    const std::vector<TemperatureReading> readings{{"TC0P", cpu, 52.0},    {"TC1C", cpu, 45.5},
                                                   {"TG0D", gpu, 60.25},   {"TM0S", memory, 41.0},
                                                   {"Tm0P", memory, 40.0}, {"TA0P", airflow, 30.0}};
    std::optional<Temperatures> first = sampler->sample();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->readings, readings);

    // Discovery describes "#KEY" and the ten keys that begin with "T", nothing else.
    const int infoAfterDiscovery = fake.calls(SMC_COMMAND_KEY_INFO);
    EXPECT_EQ(infoAfterDiscovery, 1 + 10);
    const int indexAfterDiscovery = fake.calls(SMC_COMMAND_KEY_AT_INDEX);
    const int readsBefore = fake.calls(SMC_COMMAND_READ_KEY);
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(sampler->sample(), first);
    }
    // Per call: one read per kept key, and no listing or description again.
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY) - readsBefore, 3 * 6);
    EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_INFO), infoAfterDiscovery);
    EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_AT_INDEX), indexAfterDiscovery);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "TC0P"), 4);
    for (const char* key : {"TC2C", "TZ0P", "Tc0x", "TCXC", "FNum"}) {
        EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, key), 0) << key;
    }
    EXPECT_EQ(fake.serviceLookups(), 1);

    sampler.reset();
    EXPECT_EQ(fake.openConnections(), 0);
}

// A driver that lists one key at two indices (the client keeps both listings) gives one reading
// of it, never two series of one name.
TEST_F(TemperatureSamplerTests, AKeyListedTwiceIsReadOnce) {
    fake.addKey("TC0P", "sp78", sp78(50));
    fake.addKey("TG0D", "sp78", sp78(60));
    fake.addKey("TC1C", "sp78", sp78(45));
    // The third index names the first key again.
    fake.setReplyHook([](const smc_param_block& request, smc_param_block& reply) {
        if (request.command_byte == SMC_COMMAND_KEY_AT_INDEX && request.data32 == 2) {
            reply.key_code = 'T' << 24 | 'C' << 16 | '0' << 8 | 'P';
        }
    });
    const std::optional<Temperatures> sample = sampler->sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->readings,
              (std::vector<TemperatureReading>{{"TC0P", cpu, 50.0}, {"TG0D", gpu, 60.0}}));
    ASSERT_EQ(sampler->sample(), sample);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "TC0P"), 2);
}

TEST(TemperatureSamplerWindowTests, KeepsOnlyDecodablePlausibleValues) {
    struct Row {
        const char* label;
        const char* type;
        Bytes bytes;
        std::optional<std::uint32_t> size;
        std::optional<double> celsius;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"1.5", "sp78", sp78(1.5), {}, 1.5},
        {"124.9", "flt ", flt(124.9f), {}, double(124.9f)},
        {"exactly 1.0", "sp78", sp78(1.0), {}, std::nullopt},
        {"exactly 125.0", "sp78", sp78(125.0), {}, std::nullopt},
        {"negative", "sp78", sp78(-5.0), {}, std::nullopt},
        {"zero", "flt ", flt(0.0f), {}, std::nullopt},
        {"not a number", "flt ", flt(float(nan)), {}, std::nullopt},
        {"flt of size 2", "flt ", flt(50.0f), 2, std::nullopt},
        {"size above 32", "sp78", sp78(50.0), 40, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        fake.addKey("TC0P", row.type, row.bytes, row.size);
        fake.addKey("TA0P", "sp78", sp78(30));  // keeps every sample present
        TemperatureSampler sampler;
        for (int call = 0; call < 2; ++call) {
            std::optional<Temperatures> sample = sampler.sample();
            ASSERT_TRUE(sample);
            EXPECT_EQ(sample->cpu(), row.celsius);
            EXPECT_EQ(sample->maximum(airflow), 30.0);
        }
    }
}

TEST_F(TemperatureSamplerTests, ACallWhereEveryReadFailsIsAbsentForThatCallOnly) {
    fake.addKey("TC0P", "sp78", sp78(50));
    fake.addKey("TG0D", "sp78", sp78(60));
    ASSERT_TRUE(sampler->sample());
    fake.inject({.command = SMC_COMMAND_READ_KEY, .status = -536870212, .times = 2});
    EXPECT_EQ(sampler->sample(), std::nullopt);
    std::optional<Temperatures> again = sampler->sample();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readings.size(), 2u);
    // The same keys, read once per call, three calls.
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "TC0P"), 3);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "TG0D"), 3);

    // All values implausible at once: absent too, and the keys stay.
    fake.addKey("TC0P", "sp78", sp78(-1));
    fake.addKey("TG0D", "sp78", sp78(127.5));
    EXPECT_EQ(sampler->sample(), std::nullopt);
    fake.addKey("TG0D", "sp78", sp78(70));
    ASSERT_TRUE(sampler->sample());
}

TEST(TemperatureSamplerDiscoveryTests, NothingUsableMakesItUnavailable) {
    struct Row {
        const char* label;
        std::function<void(FakeSMC&)> setUp;
    };
    const Row rows[] = {
        {"no temperature keys",
         [](FakeSMC& fake) {
             fake.addKey("FNum", "ui8 ", {1});
             fake.addKey("TZ0P", "sp78", sp78(50));
             fake.addKey("TC0P", "ui8 ", {50});
         }},
        {"listing fails",
         [](FakeSMC& fake) {
             fake.addKey("TC0P", "sp78", sp78(50));
             fake.inject({.command = SMC_COMMAND_KEY_INFO, .key = "#KEY", .resultByte = 0x84});
         }},
        {"empty SMC", [](FakeSMC&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        row.setUp(fake);
        std::optional<TemperatureSampler> sampler{std::in_place};
        EXPECT_EQ(sampler->sample(), std::nullopt);
        const int calls = fake.calls();
        fake.clearFailures();
        fake.addKey("TC9P", "sp78", sp78(50));  // appears later: never seen
        EXPECT_EQ(sampler->sample(), std::nullopt);
        EXPECT_EQ(fake.calls(), calls);
        // The connection opened for discovery stays until the sampler goes.
        EXPECT_EQ(fake.openConnections(), 1);
        sampler.reset();
        EXPECT_EQ(fake.openConnections(), 0);
    }
}

TEST_F(TemperatureSamplerTests, ASampleAllocatesOnlyItsList) {
    for (const char* key : {"TA0P", "TC1C", "TG0D", "TC0P", "Tm0P", "TM0S", "TB0T", "TW0P"}) {
        fake.addKey(key, "sp78", sp78(40));
    }
    fake.addKey("TH0a", "flt ", flt(38.5f));
    ASSERT_TRUE(sampler->sample());  // discovery allocates freely
    fake.reserveRequests(fake.requests().size() + 100);
    const long long before = testing::allocationCount();
    std::optional<Temperatures> sample = sampler->sample();
    const long long used = testing::allocationCount() - before;
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->readings.size(), 9u);
    EXPECT_EQ(used, 1);
}

}  // namespace
}  // namespace orrelin
