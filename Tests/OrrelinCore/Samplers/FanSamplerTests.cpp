// FanSampler against the programmable fake: the unavailable latch, discovery once and its cost,
// the fan cap, rated limits, and what one call reads.
#include "OrrelinCore/Samplers/FanSampler.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Support/Allocations/AllocationCounter.hpp"
#include "Support/FakeSMC.hpp"

namespace orrelin {
namespace {

using testing::FakeSMC;
using Bytes = std::vector<std::uint8_t>;
constexpr std::optional<double> none = std::nullopt;
// The literal is too large for a signed 32-bit integer, so the cast spells out the wrap to a
// negative status. The tests inject it as `status`, where other failures are injected through
// `resultByte`, so both ways a request can fail are covered.
constexpr kern_return_t kIOError = static_cast<kern_return_t>(0xE00002BC);

// Encodes an unsigned 16-bit value with two fraction bits, high byte first: 1000 rpm becomes 4000,
// or 0x0FA0, and is stored as 0F A0. Speeds are exact in steps of 0.25. The argument must lie from
// 0 to 16383.75, since converting a double outside the range of the integer is undefined.
Bytes fpe2(double rpm) {
    const auto raw = static_cast<std::uint16_t>(rpm * 4);
    return {static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw)};
}

// Stores the float's bits low byte first, the reverse of the order in `fpe2`: 1.0f is 0x3F800000
// and gives 00 00 80 3F.
Bytes flt(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// Index 3 with "Ac" gives "F3Ac". Only indices 0 to 9 give a key of four characters; 10 would give
// five.
std::string key(int index, const char* suffix) {
    return "F" + std::to_string(index) + suffix;
}

// A fan with current speed `rpm` and rated limits 1000 and 6000, all "fpe2".
void addFan(FakeSMC& fake, int index, double rpm) {
    fake.addKey(key(index, "Ac"), "fpe2", fpe2(rpm));
    fake.addKey(key(index, "Mn"), "fpe2", fpe2(1000));
    fake.addKey(key(index, "Mx"), "fpe2", fpe2(6000));
}

// Keeps the order of the readings, so comparing the result checks their order as well as which
// fans are present.
std::vector<std::int64_t> indices(const Fans& fans) {
    std::vector<std::int64_t> result;
    for (const FanReading& reading : fans.readings) {
        result.push_back(reading.index);
    }
    return result;
}

class FanSamplerTests : public ::testing::Test {
protected:
    FakeSMC fake;  // outlives the sampler and its connection
    // Built before a test body adds its keys, so these tests depend on discovery running in the
    // first `sample()` and not in the constructor.
    std::optional<FanSampler> sampler{std::in_place};
};

// A readable fan is set up first, so only the missing service can explain the absent result. When
// the service returns, the lookup count stays at one and no request is made: the first failure is
// final.
TEST_F(FanSamplerTests, WithoutAnSMCGivesUpForGood) {
    addFan(fake, 0, 2000);
    fake.addKey("FNum", "ui8 ", {1});
    fake.setServiceMissing(true);
    EXPECT_EQ(sampler->sample(), std::nullopt);
    fake.setServiceMissing(false);
    EXPECT_EQ(sampler->sample(), std::nullopt);
    EXPECT_EQ(fake.serviceLookups(), 1);
    EXPECT_EQ(fake.calls(), 0);
}

// Each row starts from two complete fans and then spoils discovery in its own way, so the absence
// comes from the row's change and not from missing fan keys.
TEST(FanSamplerDiscoveryTests, NoFansMakesItUnavailable) {
    struct Row {
        const char* label;
        std::function<void(FakeSMC&)> setUp;
    };
    const Row rows[] = {
        {"FNum 0", [](FakeSMC& fake) { fake.addKey("FNum", "ui8 ", {0}); }},
        {"FNum missing", [](FakeSMC&) {}},
        {"FNum empty", [](FakeSMC& fake) { fake.addKey("FNum", "ui8 ", {}); }},
        {"FNum unreadable",
         [](FakeSMC& fake) {
             fake.addKey("FNum", "ui8 ", {1});
             fake.inject({.command = SMC_COMMAND_READ_KEY, .key = "FNum", .status = kIOError});
         }},
        {"no fan's speed key can be described",
         [](FakeSMC& fake) {
             // Both speed keys have to be refused: if one could still be described, its fan would
             // be kept and the sampler would stay available.
             fake.addKey("FNum", "ui8 ", {2});
             fake.inject({.command = SMC_COMMAND_KEY_INFO, .key = "F0Ac", .resultByte = 0x84});
             fake.inject({.command = SMC_COMMAND_KEY_INFO, .key = "F1Ac", .resultByte = 0x84});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        addFan(fake, 0, 2000);
        addFan(fake, 1, 2500);
        row.setUp(fake);
        std::optional<FanSampler> sampler{std::in_place};
        EXPECT_EQ(sampler->sample(), std::nullopt);
        const int calls = fake.calls();
        // With the injected failures gone and FNum at 2, a second discovery would find both fans.
        // The unchanged call count therefore shows that none was tried.
        fake.clearFailures();
        fake.addKey("FNum", "ui8 ", {2});  // fans that appear later are never seen
        EXPECT_EQ(sampler->sample(), std::nullopt);
        EXPECT_EQ(fake.calls(), calls);
        // Giving up does not close the connection; destroying the sampler does. The sampler is
        // held in an optional so that it can be destroyed while the fake is still there to count.
        EXPECT_EQ(fake.openConnections(), 1);
        sampler.reset();
        EXPECT_EQ(fake.openConnections(), 0);
    }
}

TEST_F(FanSamplerTests, LooksAtTenFansAtMostAndCostsWhatDiscoveryMay) {
    for (int i = 0; i < 10; ++i) {
        addFan(fake, i, 1000 + 100 * i);
    }
    fake.addKey("FNum", "ui8 ", {14, 0});  // only the first byte counts
    std::optional<Fans> fans = sampler->sample();
    ASSERT_TRUE(fans);
    EXPECT_EQ(indices(*fans), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Names count from one while indices count from zero, so index 9 is "Fan 10".
    EXPECT_EQ(fans->readings.back().name(), "Fan 10");
    EXPECT_EQ(fans->readings.back().rpm, 1900);
    // Discovery: FNum and three keys per fan described, FNum and both limits read; then the
    // first sample reads each current speed. Nothing beyond fan 9 was asked for.
    EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_INFO), 1 + 3 * 10);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY), 1 + 2 * 10 + 10);
    for (const smc_param_block& request : fake.requests()) {
        // The four characters are packed with the first in the top byte: "F3Ac" is 0x46334163, so
        // shifting by 16 leaves 0x33, the digit '3'. An index of 10 added to '0' would give ':'
        // and fail the range check. FNum is excluded because its second character is a letter.
        const std::uint32_t fanDigit = (request.key_code >> 16) & 0xFF;
        if ((request.key_code >> 24) == 'F' && request.key_code != testing::code("FNum")) {
            EXPECT_TRUE(fanDigit >= '0' && fanDigit <= '9');
        }
    }

    // After discovery, one read per fan and nothing else.
    const int before = fake.calls();
    // The whole result is compared, limits included. As the limits are not read again, they must
    // come from what discovery kept.
    ASSERT_EQ(sampler->sample(), fans);
    EXPECT_EQ(fake.calls() - before, 10);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY) - (1 + 2 * 10 + 10), 10);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "F3Ac"), 2);
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "F3Mn"), 1);
}

TEST_F(FanSamplerTests, AFanWithoutItsSpeedKeyIsLeftOutForGood) {
    fake.addKey("FNum", "ui8 ", {3});
    addFan(fake, 0, 2000);
    // Rated limits alone do not make a fan: FNum counts this one, but without a current speed key
    // it gets no entry. The fan after it keeps index 2 and does not move up to 1.
    fake.addKey("F1Mn", "fpe2", fpe2(1000));
    fake.addKey("F1Mx", "fpe2", fpe2(6000));
    addFan(fake, 2, 3000);
    for (int call = 0; call < 2; ++call) {
        std::optional<Fans> fans = sampler->sample();
        ASSERT_TRUE(fans);
        EXPECT_EQ(fans->readings,
                  (std::vector<FanReading>{{0, 2000, 1000, 6000}, {2, 3000, 1000, 6000}}));
    }
    fake.addKey("F1Ac", "fpe2", fpe2(2500));  // appears later: not seen
    EXPECT_EQ(indices(*sampler->sample()), (std::vector<std::int64_t>{0, 2}));
}

TEST(FanSamplerLimitsTests, RatedLimitsAreReadOnceAndMayBeAbsent) {
    struct Row {
        const char* label;
        std::function<void(FakeSMC&)> limits;
        std::optional<double> minimum;
        std::optional<double> maximum;
    };
    const Row rows[] = {
        {"both fpe2",
         [](FakeSMC& f) {
             f.addKey("F0Mn", "fpe2", fpe2(1200));
             f.addKey("F0Mx", "fpe2", fpe2(5800));
         },
         1200, 5800},
        {"types of their own",  // each limit decodes with its own key's type
         [](FakeSMC& f) {
             f.addKey("F0Mn", "flt ", flt(1200.5f));
             f.addKey("F0Mx", "fpe2", fpe2(5800));
         },
         1200.5, 5800},
        {"minimum missing", [](FakeSMC& f) { f.addKey("F0Mx", "fpe2", fpe2(5800)); }, none, 5800},
        {"maximum undecodable",
         [](FakeSMC& f) {
             f.addKey("F0Mn", "fpe2", fpe2(1200));
             f.addKey("F0Mx", "sp78", {0x2F, 0x80});
         },
         1200, none},
        {"maximum unreadable",
         [](FakeSMC& f) {
             f.addKey("F0Mn", "fpe2", fpe2(1200));
             f.addKey("F0Mx", "fpe2", fpe2(5800));
             f.inject({.command = SMC_COMMAND_READ_KEY, .key = "F0Mx", .resultByte = 0x01});
         },
         1200, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        fake.addKey("FNum", "ui8 ", {1});
        fake.addKey("F0Ac", "fpe2", fpe2(3000));
        row.limits(fake);
        FanSampler sampler;
        // The second call must report the same limits although each limit key may be read at most
        // once, so a limit that was missing or failed at discovery is not tried again.
        for (int call = 0; call < 2; ++call) {
            std::optional<Fans> fans = sampler.sample();
            ASSERT_TRUE(fans);
            EXPECT_EQ(fans->readings,
                      (std::vector<FanReading>{{0, 3000, row.minimum, row.maximum}}));
        }
        // An upper bound and not an exact count, because the row without a minimum has no F0Mn to
        // read.
        EXPECT_LE(fake.calls(SMC_COMMAND_READ_KEY, "F0Mn"), 1);
        EXPECT_LE(fake.calls(SMC_COMMAND_READ_KEY, "F0Mx"), 1);
    }
}

TEST_F(FanSamplerTests, EachCallKeepsTheFansThatReadAndDecode) {
    fake.addKey("FNum", "ui8 ", {3});
    addFan(fake, 0, 2000);
    addFan(fake, 1, 0);  // a stopped fan is a reading
    addFan(fake, 2, 3000);
    std::optional<Fans> all = sampler->sample();
    ASSERT_TRUE(all);
    EXPECT_EQ(indices(*all), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(all->readings[1].rpm, 0);

    struct Row {
        const char* label;
        std::function<void()> change;
        std::optional<std::vector<std::int64_t>> indices;
    };
    // The rows run in order on one sampler and one fake, so each starts from what the last one
    // left. Their failures are limited by `times` to the reads of one sample, three for three
    // fans, and are used up before the next row. In the last row -50.0f is stored as 00 00 48 C2,
    // whose first two bytes are 0 as "fpe2"; read as a float it would drop fan 2.
    const Row rows[] = {
        {"one read fails",
         [&] {
             fake.inject(
                 {.command = SMC_COMMAND_READ_KEY, .key = "F1Ac", .status = kIOError, .times = 1});
         },
         std::vector<std::int64_t>{0, 2}},
        {"all reads fail",
         [&] { fake.inject({.command = SMC_COMMAND_READ_KEY, .resultByte = 0x01, .times = 3}); },
         std::nullopt},
        {"reads work again", [] {}, std::vector<std::int64_t>{0, 1, 2}},
        // Still decoded as the "fpe2" described at discovery (0 rpm), not as a negative float.
        {"type kept from discovery", [&] { fake.addKey("F2Ac", "flt ", flt(-50.0f)); },
         std::vector<std::int64_t>{0, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        row.change();
        std::optional<Fans> fans = sampler->sample();
        // When every read fails the whole result is absent, not an empty list. Unlike a failed
        // discovery this does not last, as the next row shows. Checking presence first also keeps
        // `*row.indices` from being read when it is empty.
        ASSERT_EQ(fans.has_value(), row.indices.has_value());
        if (fans) {
            EXPECT_EQ(indices(*fans), *row.indices);
        }
    }
}

TEST(FanSamplerSpeedTests, NegativeOrUndecodableSpeedIsNoReading) {
    struct Row {
        const char* label;
        const char* type;
        Bytes bytes;
        std::optional<double> rpm;
    };
    const Row rows[] = {
        {"fpe2", "fpe2", fpe2(2400.25), 2400.25},
        {"flt", "flt ", flt(1800.5f), 1800.5},
        {"zero", "flt ", flt(0.0f), 0.0},
        {"negative", "flt ", flt(-1.0f), none},
        {"not a number", "flt ", {0x00, 0x00, 0xC0, 0x7F}, none},
        {"infinite", "flt ", flt(std::numeric_limits<float>::infinity()), none},
        {"sp78 is no speed", "sp78", {0x2F, 0x80}, none},
        {"too few bytes", "fpe2", {0x1F}, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        fake.addKey("FNum", "ui8 ", {2});
        fake.addKey("F0Ac", row.type, row.bytes);
        fake.addKey("F1Ac", "fpe2", fpe2(1000));  // keeps every sample present
        FanSampler sampler;
        std::optional<Fans> fans = sampler.sample();
        ASSERT_TRUE(fans);
        std::optional<double> fan0;
        // Readings are in index order, so fan 0 is at the front if it was kept. Otherwise the
        // front is fan 1 and `fan0` stays empty, which is what the rows with `none` expect.
        if (fans->readings.front().index == 0) {
            fan0 = fans->readings.front().rpm;
        }
        // Exact comparison works because the speeds are representable in their encodings: 2400.25
        // times 4 is the whole number 9601.
        EXPECT_EQ(fan0, row.rpm);
    }
}

// A rated limit below zero is no limit: absent, as one the SMC does not report.
TEST(FanSamplerSpeedTests, ARatedLimitBelowZeroIsAbsent) {
    FakeSMC fake;
    fake.addKey("FNum", "ui8 ", {1});
    fake.addKey("F0Ac", "flt ", flt(2400.0f));
    // The value decodes properly and is dropped for its sign alone; the fan, its speed and its
    // maximum remain.
    fake.addKey("F0Mn", "flt ", flt(-1.0f));
    fake.addKey("F0Mx", "flt ", flt(6000.0f));
    FanSampler sampler;
    const std::optional<Fans> fans = sampler.sample();
    ASSERT_TRUE(fans);
    EXPECT_EQ(fans->readings, (std::vector<FanReading>{{0, 2400, std::nullopt, 6000.0}}));
}

TEST_F(FanSamplerTests, ASampleAllocatesOnlyItsList) {
    fake.addKey("FNum", "ui8 ", {4});
    for (int i = 0; i < 4; ++i) {
        addFan(fake, i, 1500 + i);
    }
    ASSERT_TRUE(sampler->sample());  // discovery allocates freely
    // The fake records each request, so its list must have room before counting starts; growing it
    // during the sample would add an allocation that is not the sampler's.
    fake.reserveRequests(fake.requests().size() + 100);
    const long long before = testing::allocationCount();
    std::optional<Fans> fans = sampler->sample();
    // Taken before the assertions, so that nothing they allocate is counted.
    const long long used = testing::allocationCount() - before;
    ASSERT_TRUE(fans);
    EXPECT_EQ(fans->readings.size(), 4u);
    // One allocation for four readings means the list gets its full size at once; growing it
    // reading by reading would take several.
    EXPECT_EQ(used, 1);
}

}  // namespace
}  // namespace orrelin
