// The disk throughput sampler on a programmable list of disks: priming, rates per disk and
// summed, counters beyond 4 GiB, counters that go backwards, disks that come and go, and no
// statistics at all; and the load average sampler on what getloadavg hands out.
#include "OrrelinCore/Samplers/DiskIOSampler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "OrrelinCore/Samplers/LoadAverageSampler.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

class DiskIOSamplerTests : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeBlockStorage> storage =
        std::make_shared<testing::FakeBlockStorage>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    DiskIOSampler sampler{storage, clock};
};

TEST_F(DiskIOSamplerTests, FirstCallPrimesThenRatesPerDiskAndSummed) {
    storage->setDisk("nvme0n1", 1'000, 8 * kGiB);
    storage->setDisk("sda", 0, 0);
    EXPECT_EQ(sampler.sample(), std::nullopt);
    clock->advance(2s);
    storage->setDisk("nvme0n1", 5'000, 8 * kGiB + 12 * kGiB);  // 6 GiB/s written
    storage->setDisk("sda", 600, 100);
    const std::optional<DiskThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    const DiskThroughput expected{
        2'000 + 300,
        6.0 * kGiB + 50,
        {{"nvme0n1", 2'000, 6.0 * kGiB, 5'000, 20 * kGiB}, {"sda", 300, 50, 600, 100}}};
    EXPECT_EQ(*throughput, expected);
}

// Each disk's operation counters as the platform counted them, in seconds; none where the
// platform counts none, and the later reading of a disk the platform lists twice.
TEST_F(DiskIOSamplerTests, CarriesEachDisksOperationCounters) {
    storage->setDisk("nvme0n1", 0, 0);
    storage->setDisk("sda", 0, 0);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    storage->disks[0].operations = platform::DiskOperations{212847, 476152, 40612, 330117, 262032};
    std::optional<DiskThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    ASSERT_EQ(throughput->disks.size(), 2u);
    EXPECT_EQ(throughput->disks[0].operations,
              (DiskOperationTotals{212847, 476152, 40.612, 330.117, 262.032}));
    EXPECT_EQ(throughput->disks[1].operations, std::nullopt);

    clock->advance(1s);
    storage->disks.push_back({"nvme0n1", 0, 0, platform::DiskOperations{1, 2, 3000, 4000, 5000}});
    throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    ASSERT_EQ(throughput->disks.size(), 2u);
    EXPECT_EQ(throughput->disks[0].name, "nvme0n1");
    EXPECT_EQ(throughput->disks[0].operations, (DiskOperationTotals{1, 2, 3, 4, 5}));
}

// A counter that goes backwards gives that disk no rate; the others still add up, and the disk
// counts again from the next interval. One that appears has its totals and no rate yet.
TEST_F(DiskIOSamplerTests, BackwardsCountersAndNewDisksHaveNoRate) {
    storage->setDisk("sda", 10'000, 10'000);
    storage->setDisk("sdb", 500, 500);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    storage->setDisk("sda", 9'999, 20'000);  // read went back: the disk was replaced
    storage->setDisk("sdb", 700, 800);
    storage->setDisk("sdc", 1, 2);
    std::optional<DiskThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    EXPECT_EQ(throughput->bytesReadPerSecond, 200);
    EXPECT_EQ(throughput->bytesWrittenPerSecond, 300);
    ASSERT_EQ(throughput->disks.size(), 3u);
    EXPECT_EQ(throughput->disks[0],
              (DiskActivity{"sda", std::nullopt, std::nullopt, 9'999, 20'000}));
    EXPECT_EQ(throughput->disks[2], (DiskActivity{"sdc", std::nullopt, std::nullopt, 1, 2}));
    clock->advance(1s);
    storage->setDisk("sda", 10'999, 20'000);
    throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    EXPECT_EQ(throughput->disks[0].bytesReadPerSecond, 1'000);
    EXPECT_EQ(throughput->bytesReadPerSecond, 1'000);
}

// The previous reading is matched by name, whatever the order of the list: a steady list is
// matched place by place, and a list of as many disks in another order, or with one of them
// replaced by another name at its place, still gives each disk its own rate (or none).
TEST_F(DiskIOSamplerTests, DisksAreMatchedByNameWhateverTheirOrder) {
    using Disks = std::vector<testing::FakeBlockStorage::Disk>;
    struct Row {
        const char* name;
        Disks next;  // the second reading, one second after {sda 100, sdb 1000, sdc 10000}
        std::vector<std::optional<double>> readRates;
    };
    const Row rows[] = {
        {"the same order",
         {{"sda", 150, 0}, {"sdb", 1'500, 0}, {"sdc", 15'000, 0}},
         {50, 500, 5'000}},
        {"the order turned round",
         {{"sdc", 15'000, 0}, {"sdb", 1'500, 0}, {"sda", 150, 0}},
         {5'000, 500, 50}},
        {"one renamed in place",
         {{"sda", 150, 0}, {"sdd", 1'500, 0}, {"sdc", 15'000, 0}},
         {50, std::nullopt, 5'000}},
        {"two swapped",
         {{"sdb", 1'500, 0}, {"sda", 150, 0}, {"sdc", 15'000, 0}},
         {500, 50, 5'000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DiskIOSampler fresh{storage, clock};
        storage->disks = {{"sda", 100, 0}, {"sdb", 1'000, 0}, {"sdc", 10'000, 0}};
        ASSERT_EQ(fresh.sample(), std::nullopt);
        // A steady reading in between, so the second one follows a reading already aligned.
        clock->advance(1s);
        ASSERT_TRUE(fresh.sample());
        clock->advance(1s);
        storage->disks = row.next;
        const std::optional<DiskThroughput> throughput = fresh.sample();
        ASSERT_TRUE(throughput);
        ASSERT_EQ(throughput->disks.size(), row.readRates.size());
        for (std::size_t i = 0; i < row.readRates.size(); ++i) {
            SCOPED_TRACE(throughput->disks[i].name);
            EXPECT_EQ(throughput->disks[i].name, row.next[i].name);
            EXPECT_EQ(throughput->disks[i].bytesReadPerSecond, row.readRates[i]);
        }
    }
}

// No statistics (unreadable, or no disk listed): absent, and the disks after it start over.
TEST_F(DiskIOSamplerTests, NoStatisticsIsAbsent) {
    storage->setDisk("sda", 0, 0);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    storage->fails = true;
    EXPECT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    storage->fails = false;
    storage->setDisk("sda", 100, 100);
    const std::optional<DiskThroughput> recovered = sampler.sample();
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->disks[0].bytesReadPerSecond, std::nullopt);
    clock->advance(1s);
    storage->disks.clear();
    EXPECT_EQ(sampler.sample(), std::nullopt);
}

TEST_F(DiskIOSamplerTests, NoTimePassedPrimesAgain) {
    storage->setDisk("sda", 0, 0);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    storage->setDisk("sda", 100, 100);
    EXPECT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    storage->setDisk("sda", 150, 100);
    const std::optional<DiskThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    EXPECT_EQ(throughput->bytesReadPerSecond, 50);
}

TEST(LoadAverageSamplerTests, TakesThreeFiniteAverages) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::array<double, 3> averages;
        int count;
        std::optional<LoadAverage> load;
    };
    const Row rows[] = {
        {"three", {0.5, 1.25, 12}, 3, LoadAverage{0.5, 1.25, 12}},
        {"idle", {0, 0, 0}, 3, LoadAverage{0, 0, 0}},
        {"two", {0.5, 1.25, 12}, 2, std::nullopt},
        {"unreadable", {0.5, 1.25, 12}, -1, std::nullopt},
        {"not a number", {0.5, kNaN, 12}, 3, std::nullopt},
        {"infinite", {kInf, 1, 1}, 3, std::nullopt},
        {"negative", {0.5, 1, -0.01}, 3, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = std::make_shared<testing::FakeLoadAverages>();
        source->averages = row.averages;
        source->count = row.count;
        LoadAverageSampler sampler(source);
        EXPECT_EQ(sampler.sample(), row.load);
    }
}

}  // namespace
}  // namespace orrelin
