/*
 * Checks how page counts, a memory total and one kernel value become a memory record, with fakes
 * in place of the system. Each fixture test sets the fakes, which the sampler shares, then calls
 * sample(); editing a fake is enough to change the next sample. Without page counts there is no
 * record, while an unusable swap value only zeroes the two swap fields.
 */
#include "OrrelinCore/Samplers/MemorySampler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

TEST(MemoryUsageTests, UsedFractionGuardsAZeroTotal) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        std::uint64_t total;
        std::uint64_t used;
        double fraction;
    };
    const Row rows[] = {
        {0, 0, 0}, {0, 4096, 0}, {8600, 4300, 0.5}, {4300, 4300, 1}, {kMax, kMax, 1}, {kMax, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "used " << row.used << " of " << row.total);
        MemoryUsage memory;
        memory.total = row.total;
        memory.used = row.used;
        // Exact comparison works because the quotients are exact: 4300 / 8600 is 0.5, and kMax
        // over itself is 1 even after rounding to double. Plain division by a zero total would
        // give NaN or infinity instead of 0.
        EXPECT_EQ(memory.usedFraction(), row.fraction);
    }
}

class MemorySamplerTests : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeHostStatistics> host =
        std::make_shared<testing::FakeHostStatistics>();
    std::shared_ptr<testing::FakeProcessInfo> process =
        std::make_shared<testing::FakeProcessInfo>();
    std::shared_ptr<testing::FakeKernelValues> kernel =
        std::make_shared<testing::FakeKernelValues>();
    MemorySampler sampler{host, process, kernel};
};

TEST_F(MemorySamplerTests, DividesMemoryByTheRules) {
    struct Row {
        const char* name;
        std::uint64_t pageSize;
        std::uint64_t total;
        platform::VMPageCounts pages;  // wire, compressor, internal, external, purgeable
        MemoryUsage expected;          // in pages; total and swap in bytes are filled below
    };
    // App is internal less purgeable (3000 - 200 = 2800), used is app + wired + compressed (2800 +
    // 1000 + 500 = 4300), cached is external plus purgeable (2000 + 200 = 2200). Purgeable counts
    // only up to internal: 500 against 300 leaves app at 0 and cached at 2300. In the capped row
    // 400 + 600 + 300 = 1300 becomes 1000, but the parts keep their sizes.
    const Row rows[] = {
        {"worked example",
         4096,
         std::uint64_t{1} << 34,
         {1000, 500, 3000, 2000, 200},
         {0, 4300, 2800, 1000, 500, 2200, 0, 0}},
        {"worked example, 16 KiB pages",
         16384,
         std::uint64_t{1} << 34,
         {1000, 500, 3000, 2000, 200},
         {0, 4300, 2800, 1000, 500, 2200, 0, 0}},
        {"more purgeable than anonymous pages",
         4096,
         std::uint64_t{1} << 34,
         {100, 0, 300, 2000, 500},
         {0, 100, 0, 100, 0, 2300, 0, 0}},
        {"used capped at total",
         4096,
         4096 * 1000,
         {600, 300, 400, 50, 0},
         {0, 1000, 400, 600, 300, 50, 0, 0}},
        {"nothing at all", 4096, 0, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host->pageBytes = row.pageSize;
        host->pages = row.pages;
        process->memory = row.total;
        MemoryUsage expected = row.expected;
        // Total is left out because it is already in bytes; 4300 pages become 17,612,800 bytes at
        // 4096 each.
        for (std::uint64_t* field : {&expected.used, &expected.app, &expected.wired,
                                     &expected.compressed, &expected.cached}) {
            *field *= row.pageSize;
        }
        expected.total = row.total;
        const std::optional<MemoryUsage> memory = sampler.sample();
        ASSERT_TRUE(memory);
        EXPECT_EQ(*memory, expected);
        // Only the capped row gets here; the empty row also has used equal to total, but its
        // fraction is 0.
        if (row.total != 0 && expected.used == row.total) {
            EXPECT_EQ(memory->usedFraction(), 1);
        }
    }
}

TEST_F(MemorySamplerTests, SwapComesFromTheKernelValueOrIsZero) {
    host->pages = platform::VMPageCounts{10, 0, 20, 30, 0};
    process->memory = std::uint64_t{1} << 30;

    kernel->setSwap({8u << 30, 5u << 30, 3u << 30, 4096, 1});
    std::optional<MemoryUsage> memory = sampler.sample();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->swapTotal, 8u << 30);
    EXPECT_EQ(memory->swapUsed, 3u << 30);  // xsu_used, not total - avail
    const MemoryUsage withSwap = *memory;

    struct Row {
        const char* name;
        std::optional<std::string> bytes;  // absent: the name is unknown
    };
    // The short record is filled with nonzero bytes, so reading any part of it as swap would show.
    const Row rows[] = {
        {"unknown name", std::nullopt},
        {"record shorter than 32 bytes", std::string(16, '\x7f')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kernel->values.erase("vm.swapusage");
        if (row.bytes) {
            kernel->values["vm.swapusage"] = *row.bytes;
        }
        memory = sampler.sample();
        ASSERT_TRUE(memory);  // the rest of the record stays
        MemoryUsage expected = withSwap;
        expected.swapTotal = 0;
        expected.swapUsed = 0;
        EXPECT_EQ(*memory, expected);
    }
}

// Swap is set so that there is something to read; the call count of 0 shows sample() returned
// before asking for it.
TEST_F(MemorySamplerTests, FailedStatisticsReadIsAbsentAndReadsNothingElse) {
    host->pages.reset();
    kernel->setSwap({1, 1, 0, 4096, 0});
    EXPECT_EQ(sampler.sample(), std::nullopt);
    EXPECT_EQ(kernel->calls, 0);
}

}  // namespace
}  // namespace orrelin
