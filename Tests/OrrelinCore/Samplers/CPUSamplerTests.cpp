/*
 * Checks the arithmetic that turns two readings of per-processor tick counters into load
 * fractions, then the sampler that keeps the earlier reading between calls. The CPUMath tests feed
 * literal counter pairs straight in, covering wraparound, idle processors, rounding and mismatched
 * lists. The fixture tests change a fake host's counters between sample() calls, so each expected
 * value depends on which reading the sampler kept as its baseline. The live tests run on the real
 * machine and can check only ranges, sums and processor counts.
 */
#include "OrrelinCore/Samplers/CPUSampler.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "Support/FakePlatform.hpp"

namespace orrelin {

// GoogleTest finds this by argument-dependent lookup when an expectation on CPUFractions fails, so
// it stays outside the unnamed namespace below, which that lookup would not search.
void PrintTo(const CPUFractions& f, std::ostream* os) {
    *os << "{user " << f.user << ", system " << f.system << ", idle " << f.idle << "}";
}

namespace {

// Rows start counters at or just below this value so that the next few ticks carry them past 2^32
// to small numbers.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Each fraction is one division of integer deltas, so the expected values below are exactly the
// doubles nearest to the written decimals.
TEST(CPUMathTests, FractionsOfOneProcessor) {
    struct Row {
        const char* name;
        CPUTicks from;
        CPUTicks to;
        std::optional<CPUFractions> expected;
    };
    // The counters stand in the order user, system, idle, nice. In the first row the deltas are
    // 100, 50, 800 and 50, 1000 in total, so user is (100 + 50) / 1000 = 0.15. The total has to be
    // wider than 32 bits: two deltas of 2^31 would otherwise add up to 0 and pass for no ticks.
    const Row rows[] = {
        {"nice counts as user", {100, 50, 800, 50}, {200, 100, 1600, 100}, {{0.15, 0.05, 0.8}}},
        {"only system time", {0, 0, 0, 0}, {0, 10, 0, 0}, {{0, 1, 0}}},
        {"user wrapped: 2^32-6 to 6 is 12", {kMax - 5, 0, 0, 0}, {6, 0, 36, 0}, {{0.25, 0, 0.75}}},
        {"every counter wrapped",
         {kMax, kMax, kMax - 3, kMax},
         {1, 1, 7, 0},
         {{0.1875, 0.125, 0.6875}}},
        {"total above 2^32", {0, 0, 0, 0}, {kMax, 0, kMax, 0}, {{0.5, 0, 0.5}}},
        {"total of exactly 2^32", {0, 0, 0, 0}, {1u << 31, 0, 1u << 31, 0}, {{0.5, 0, 0.5}}},
        {"no ticks", {5, 6, 7, 8}, {5, 6, 7, 8}, std::nullopt},
        {"no ticks at zero", {}, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CPUMath::fractions(row.from, row.to), row.expected);
    }
}

TEST(CPUMathTests, UsageAveragesOverEveryProcessorInOrder) {
    struct Row {
        const char* name;
        std::vector<CPUTicks> from;
        std::vector<CPUTicks> to;
        CPUUsage expected;
        double busy;
    };
    // Every processor weighs the same however many ticks it gained, and one that gained none
    // counts as fully idle. In the first row the processors give user 0.3 and 0, system 0.1 and 0,
    // idle 0.6 and 1, which average to 0.15, 0.05 and 0.8. Even when no processor ticked, the
    // result is present, with idle 1.
    const Row rows[] = {
        {"second processor did not tick",
         {{100, 100, 100, 100}, {7, 7, 7, 7}},
         {{130, 110, 160, 100}, {7, 7, 7, 7}},
         {0.15, 0.05, 0.8, {0.4, 0}},
         0.2},
        {"first processor did not tick",
         {{7, 7, 7, 7}, {0, 0, 0, 0}},
         {{7, 7, 7, 7}, {10, 0, 30, 0}},
         {0.125, 0, 0.875, {0, 0.25}},
         0.125},
        {"no processor ticked",
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {0, 0, 1, {0, 0}},
         0},
        {"wrapped user and nice",
         {{kMax - 5, 0, 0, kMax}},
         {{6, 0, 36, 1}},
         {0.28, 0, 0.72, {0.28}},
         0.28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = CPUMath::usage(row.from, row.to);
        // Stops the test here on an absent result, since the lines below dereference it.
        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(result->user, row.expected.user);
        EXPECT_DOUBLE_EQ(result->system, row.expected.system);
        EXPECT_DOUBLE_EQ(result->idle, row.expected.idle);
        EXPECT_NEAR(result->busy(), row.busy, 1e-12);  // means of 256 rounded shares
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(result->perCoreBusy.size(), row.expected.perCoreBusy.size());
        for (std::size_t i = 0; i < row.expected.perCoreBusy.size(); ++i) {
            EXPECT_DOUBLE_EQ(result->perCoreBusy[i], row.expected.perCoreBusy[i]) << "core " << i;
        }
    }
}

// The means are rounded apart, so their sum may land a unit in the last place outside [0, 1]
// unless the record keeps it in; each processor's share is one division of integers.
TEST(CPUMathTests, NoRatioLeavesZeroToOne) {
    // Builds a reading in which all processors show identical counters.
    const auto same = [](std::size_t count, CPUTicks ticks) {
        return std::vector<CPUTicks>(count, ticks);
    };
    // (user, system) per processor over about 100 ticks, none idle: fifteen processors whose
    // user and system means, rounded apart, add up to 1.0000000000000002.
    const std::pair<std::uint32_t, std::uint32_t> fifteenBusy[] = {
        {42, 59}, {11, 97}, {71, 23}, {95, 13}, {64, 40}, {28, 75}, {100, 7}, {95, 3},
        {43, 60}, {39, 71}, {5, 90}, {92, 1}, {56, 37}, {92, 1}, {97, 8}};
    std::vector<CPUTicks> fifteen;
    // Idle and nice stay 0, so with an all-zero first reading each processor's busy share is
    // exactly 1 and only the averaging can round.
    for (const auto& [user, system] : fifteenBusy) {
        fifteen.push_back({user, system, 0, 0});
    }
    struct Row {
        const char* name;
        std::vector<CPUTicks> from;
        std::vector<CPUTicks> to;
        double busy;
    };
    const Row rows[] = {
        {"15 processors, all busy, means rounded apart", same(15, {}), fifteen, 1},
        {"256 processors, all busy", same(256, {}), same(256, {3, 7, 0, 1}), 1},
        {"256 processors, all idle", same(256, {}), same(256, {0, 0, 97, 0}), 0},
        {"15 processors, none ticked", same(15, {5, 5, 5, 5}), same(15, {5, 5, 5, 5}), 0},
        {"every counter wrapped, all busy", same(16, {kMax, kMax, 0, kMax}), same(16, {2, 0, 0, 2}),
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = CPUMath::usage(row.from, row.to);
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->busy(), row.busy, 1e-12);  // means of 256 rounded shares
        // These bounds have no tolerance, unlike the check above: a sum of 1.0000000000000002
        // passes the EXPECT_NEAR but fails here.
        for (double ratio : {result->user, result->system, result->idle, result->busy()}) {
            EXPECT_GE(ratio, 0);
            EXPECT_LE(ratio, 1);
        }
        for (double busy : result->perCoreBusy) {
            EXPECT_GE(busy, 0);
            EXPECT_LE(busy, 1);
        }
    }
}

TEST(CPUMathTests, UsageIsAbsentUnlessBothReadingsCoverTheSameProcessors) {
    const CPUTicks a{1, 2, 3, 4};
    const CPUTicks b{10, 20, 30, 40};
    struct Row {
        const char* name;
        std::vector<CPUTicks> from;
        std::vector<CPUTicks> to;
    };
    // Processors are paired by position, so lists of different lengths have no meaningful
    // difference. Two empty lists have equal length but are absent too, as there is nothing to
    // average over.
    const Row rows[] = {
        {"both empty", {}, {}},
        {"unprimed: nothing to compare with", {}, {b, b}},
        {"processors disappeared", {a, a}, {}},
        {"a processor went offline", {a, a}, {b}},
        {"a processor came online", {a}, {b, b}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CPUMath::usage(row.from, row.to), std::nullopt);
    }
}

class CPUSamplerTests : public ::testing::Test {
protected:
    // Shared with the sampler, so a test can replace the counters after the sampler is built. It
    // is declared before the sampler because members are initialised in declaration order and the
    // sampler's initialiser uses it.
    std::shared_ptr<testing::FakeHostStatistics> host =
        std::make_shared<testing::FakeHostStatistics>();
    CPUSampler sampler{host};
};

TEST_F(CPUSamplerTests, FirstSamplePrimesAndLaterOnesMeasureTheInterval) {
    host->ticks = {{{100, 100, 100, 100}, {0, 0, 0, 0}}};
    EXPECT_EQ(sampler.sample(), std::nullopt);

    // The first processor gains 30 user, 10 system and 60 idle ticks, so it is 0.4 busy; the
    // second gains none and counts as idle. Mean idle is (0.6 + 1) / 2 = 0.8.
    host->ticks = {{{130, 110, 160, 100}, {0, 0, 0, 0}}};
    const auto usage = sampler.sample();
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->perCoreBusy, (std::vector<double>{0.4, 0}));
    EXPECT_DOUBLE_EQ(usage->idle, 0.8);

    // The next interval starts at the counters of the last call, not the first.
    host->ticks = {{{130, 110, 260, 100}, {0, 0, 0, 0}}};
    const auto idle = sampler.sample();
    // Only idle grew, by 100. Measured from the first reading instead, the first processor would
    // still show 40 busy ticks out of 200.
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->perCoreBusy, (std::vector<double>{0, 0}));
    EXPECT_EQ(idle->idle, 1);
}

TEST_F(CPUSamplerTests, FailedReadKeepsTheEarlierCounters) {
    host->ticks = {{{0, 0, 0, 0}}};
    EXPECT_EQ(sampler.sample(), std::nullopt);
    host->ticks = {{{10, 0, 10, 0}}};
    ASSERT_TRUE(sampler.sample());

    // An empty optional stands for a failed read, unlike an empty list, which is a successful read
    // that names no processors.
    host->ticks.reset();
    EXPECT_EQ(sampler.sample(), std::nullopt);
    EXPECT_EQ(sampler.sample(), std::nullopt);

    // Measured from {10, 0, 10, 0}, the last counters read, across the failed calls.
    host->ticks = {{{40, 30, 50, 0}}};
    const auto usage = sampler.sample();
    ASSERT_TRUE(usage);
    // The deltas are 30, 30 and 40 out of 100. From the very first counters, all zero, user would
    // be 40 / 120 instead.
    EXPECT_DOUBLE_EQ(usage->user, 0.3);
    EXPECT_DOUBLE_EQ(usage->system, 0.3);
    EXPECT_DOUBLE_EQ(usage->idle, 0.4);
}

TEST_F(CPUSamplerTests, FailureBeforePrimingLeavesItUnprimed) {
    host->ticks.reset();
    EXPECT_EQ(sampler.sample(), std::nullopt);
    host->ticks = {{{1, 1, 1, 1}}};
    EXPECT_EQ(sampler.sample(), std::nullopt);  // this is the priming read
    // One user and one idle tick since the priming read are enough for a result.
    host->ticks = {{{2, 1, 2, 1}}};
    EXPECT_TRUE(sampler.sample());
}

TEST_F(CPUSamplerTests, ProcessorCountChangeIsAbsentOnceThenMeasuredAgain) {
    host->ticks = {{{0, 0, 0, 0}, {0, 0, 0, 0}}};
    EXPECT_EQ(sampler.sample(), std::nullopt);
    host->ticks = {{{5, 0, 5, 0}, {5, 0, 5, 0}, {0, 0, 0, 0}}};  // a processor came online
    // Two processors against three gives no result, yet the new reading still replaces the
    // baseline; otherwise the next call would compare two with three again and stay absent.
    EXPECT_EQ(sampler.sample(), std::nullopt);
    host->ticks = {{{5, 0, 15, 0}, {10, 0, 10, 0}, {0, 0, 10, 0}}};
    const auto usage = sampler.sample();
    ASSERT_TRUE(usage);
    // Against the three-processor reading the first and third gained only idle ticks, while the
    // second gained 5 user and 5 idle, hence 0.5.
    EXPECT_EQ(usage->perCoreBusy, (std::vector<double>{0, 0.5, 0}));
    host->ticks = {{{5, 0, 15, 0}}};  // and two went offline
    EXPECT_EQ(sampler.sample(), std::nullopt);
}

TEST_F(CPUSamplerTests, NoProcessorsReportedIsAbsentEveryTime) {
    // The read succeeds but lists nothing, so the second call compares two empty readings and is
    // still absent.
    host->ticks = std::vector<CPUTicks>{};
    EXPECT_EQ(sampler.sample(), std::nullopt);
    EXPECT_EQ(sampler.sample(), std::nullopt);
}

TEST(CPUSamplerLiveTests, LiveLoadCoversEveryOnlineProcessor) {
    CPUSampler sampler;
    EXPECT_EQ(sampler.sample(), std::nullopt);
    // Gives the kernel's counters time to advance, so the second sample measures a real interval.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::optional<CPUUsage> usage = sampler.sample();
    ASSERT_TRUE(usage);
    // Holds only while the number of online processors stays the same between the samples and this
    // query.
    EXPECT_EQ(static_cast<long>(usage->perCoreBusy.size()), ::sysconf(_SC_NPROCESSORS_ONLN));
    for (double fraction : {usage->user, usage->system, usage->idle, usage->busy()}) {
        EXPECT_GE(fraction, 0);
        EXPECT_LE(fraction, 1);
    }
    for (double busy : usage->perCoreBusy) {
        EXPECT_GE(busy, 0);
        EXPECT_LE(busy, 1);
    }
    // The three means are rounded separately, so their sum is compared with a tolerance.
    EXPECT_NEAR(usage->user + usage->system + usage->idle, 1, 1e-9);
}

// Calls the static reader directly, without a sampler, so the raw list can be checked with no
// priming or interval.
TEST(CPUSamplerLiveTests, LiveReadTicksListsEveryOnlineProcessor) {
    const auto ticks = CPUSampler::readTicks();
    ASSERT_TRUE(ticks);
    EXPECT_EQ(static_cast<long>(ticks->size()), ::sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace
}  // namespace orrelin
