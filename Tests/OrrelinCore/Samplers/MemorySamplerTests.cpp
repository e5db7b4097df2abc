#include "OrrelinCore/Samplers/MemorySampler.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "OrrelinCore/Platform/Linux/MachineSources.hpp"
#include "Support/Allocations/AllocationCounter.hpp"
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
        for (std::uint64_t* field : {&expected.used, &expected.app, &expected.wired,
                                     &expected.compressed, &expected.cached}) {
            *field *= row.pageSize;
        }
        expected.total = row.total;
        const std::optional<MemoryUsage> memory = sampler.sample();
        ASSERT_TRUE(memory);
        EXPECT_EQ(*memory, expected);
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

TEST_F(MemorySamplerTests, FailedStatisticsReadIsAbsentAndReadsNothingElse) {
    host->pages.reset();
    kernel->setSwap({1, 1, 0, 4096, 0});
    EXPECT_EQ(sampler.sample(), std::nullopt);
    EXPECT_EQ(kernel->calls, 0);
}

// Kept descriptors and buffers, and the installed memory read once: a steady-state sample of a
// fixture machine with swap allocates nothing.
TEST(MemorySamplerAllocationTests, ASteadyStateSampleAllocatesNothing) {
    const std::filesystem::path root =
        std::filesystem::path(ORRELIN_FIXTURES_DIR) / "machine-laptop";
    MemorySampler sampler(std::make_shared<platform::LinuxHostStatistics>(root),
                          std::make_shared<platform::LinuxProcessInfo>(root),
                          std::make_shared<platform::LinuxKernelValues>(root));
    ASSERT_TRUE(sampler.sample());
    const long long before = testing::allocationCount();
    const std::optional<MemoryUsage> memory = sampler.sample();
    const long long used = testing::allocationCount() - before;
    ASSERT_TRUE(memory);
    EXPECT_NE(memory->swapTotal, 0u);
    EXPECT_EQ(used, 0);
}

// /proc/meminfo's lines in kB, read directly.
std::map<std::string, std::uint64_t> meminfoKilobytes() {
    std::ifstream file("/proc/meminfo");
    std::map<std::string, std::uint64_t> lines;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t value = 0;
        if (fields >> name >> value) {
            lines[name.substr(0, name.size() - 1)] = value;
        }
    }
    return lines;
}

TEST(MemorySamplerLiveTests, LiveFiguresAgreeWithTheKernelAndFree) {
    std::map<std::string, std::uint64_t> before = meminfoKilobytes();
    MemorySampler sampler;
    const std::optional<MemoryUsage> memory = sampler.sample();
    std::map<std::string, std::uint64_t> after = meminfoKilobytes();
    ASSERT_TRUE(memory);

    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(memory->total, static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * pageSize);
    EXPECT_LE(memory->used, memory->total);
    EXPECT_EQ(memory->used, memory->app + memory->wired + memory->compressed);

    // free(1)'s used, MemTotal - MemAvailable, taken just before and just after the sample.
    const auto freeUsed = [](std::map<std::string, std::uint64_t>& m) {
        return (m["MemTotal"] - m["MemAvailable"]) * 1024;
    };
    const std::uint64_t low = std::min(freeUsed(before), freeUsed(after));
    const std::uint64_t high = std::max(freeUsed(before), freeUsed(after));
    // app is the processes' part of what free calls used, so it cannot be more (up to 64 MiB
    // for other processes allocating between the reads on a shared machine). free's figure is
    // higher by the kernel's own memory (wired and compressed) and by what MemAvailable holds
    // back from the free and reclaimable pages: the zones' watermark reserves and up to twice
    // the low watermark of cache. The reserves are a few multiples of vm.min_free_kbytes plus
    // watermark_scale_factor's share, 0.1% of memory per watermark step; 4x min_free_kbytes and
    // 1% of memory bound them. On an idle machine these reserves are a large part of free's
    // small used figure, which is why the bound is not a fraction of it.
    std::uint64_t minFreeKB = 0;
    std::ifstream("/proc/sys/vm/min_free_kbytes") >> minFreeKB;
    const std::uint64_t drift = std::uint64_t{64} << 20;
    const std::uint64_t heldBack = 4 * minFreeKB * 1024 + memory->total / 100;
    EXPECT_LE(memory->app, high + drift);
    EXPECT_GE(memory->app + memory->wired + memory->compressed + heldBack + drift, low)
        << "app " << memory->app << " wired " << memory->wired << " free's used " << low;
    // cached is free's buff/cache (Buffers + Cached + SReclaimable) less Shmem, which is app.
    const auto buffCache = [](std::map<std::string, std::uint64_t>& m) {
        return (m["Buffers"] + m["Cached"] + m["SReclaimable"] - m["Shmem"]) * 1024;
    };
    EXPECT_GE(memory->cached + drift, std::min(buffCache(before), buffCache(after)));
    EXPECT_LE(memory->cached, std::max(buffCache(before), buffCache(after)) + drift);
}

}  // namespace
}  // namespace orrelin
