#include "OrrelinCore/Samplers/CPUSampler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace orrelin {

void PrintTo(const CPUFractions& f, std::ostream* os) {
    *os << "{user " << f.user << ", system " << f.system << ", idle " << f.idle << "}";
}

namespace {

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
        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(result->user, row.expected.user);
        EXPECT_DOUBLE_EQ(result->system, row.expected.system);
        EXPECT_DOUBLE_EQ(result->idle, row.expected.idle);
        EXPECT_DOUBLE_EQ(result->busy(), row.busy);
        ASSERT_EQ(result->perCoreBusy.size(), row.expected.perCoreBusy.size());
        for (std::size_t i = 0; i < row.expected.perCoreBusy.size(); ++i) {
            EXPECT_DOUBLE_EQ(result->perCoreBusy[i], row.expected.perCoreBusy[i]) << "core " << i;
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

}  // namespace
}  // namespace orrelin
