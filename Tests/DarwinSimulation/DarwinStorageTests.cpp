// The disk throughput and load average samplers on the simulated Mac: the byte counters of each
// IOBlockStorageDriver's "Statistics" with the BSD name of the media below it, drivers that come
// and go between calls or lack what is needed, a failing lookup; and getloadavg. Every iterator,
// registry entry and property is given back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrrelinCore/Samplers/DiskIOSampler.hpp"
#include "OrrelinCore/Samplers/LoadAverageSampler.hpp"
#include "OrrelinPlatform/BlockStorage.hpp"
#include "SimulatedMacTest.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin::darwin_simulation {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

StorageDriver driver(const std::string& name, std::int64_t read, std::int64_t written) {
    return {name, Description{{"Bytes (Read)", Integer{read}},
                              {"Operations (Read)", Integer{read / 4096}},
                              {"Bytes (Write)", Integer{written}}}};
}

class DarwinStorageTests : public SimulatedMacTest {};

TEST_F(DarwinStorageTests, TwoDisksOneOfWhichDisappears) {
    auto clock = std::make_shared<testing::ManualClock>();
    DiskIOSampler sampler(platform::machineBlockStorage(), clock);
    machine().storage.drivers = {driver("disk0", 8 * kGiB, 5 * kGiB), driver("disk4", 100, 0)};
    EXPECT_FALSE(sampler.sample());  // primes

    clock->advance(std::chrono::seconds(2));
    machine().storage.drivers = {driver("disk0", 8 * kGiB + 4096, 11 * kGiB),
                                 driver("disk4", 300, 50)};
    const auto both = sampler.sample();
    ASSERT_TRUE(both);
    const DiskThroughput expected{
        2048 + 100,
        3.0 * kGiB + 25,
        {{"disk0", 2048, 3.0 * kGiB, 8 * kGiB + 4096, 11 * kGiB}, {"disk4", 100, 25, 300, 50}}};
    EXPECT_EQ(*both, expected);

    // The stick is ejected: disk0 alone, still with its rate.
    clock->advance(std::chrono::seconds(1));
    machine().storage.drivers = {driver("disk0", 8 * kGiB + 8192, 11 * kGiB)};
    const auto one = sampler.sample();
    ASSERT_TRUE(one);
    ASSERT_EQ(one->disks.size(), 1u);
    EXPECT_EQ(one->bytesReadPerSecond, 4096);
    EXPECT_EQ(calls("IOServiceGetMatchingServices"), 3);
}

// A driver without statistics, without a counter, with a counter of another type or a negative
// one, or without media below it is left out; the others are read.
TEST_F(DarwinStorageTests, DriversWithoutWhatIsNeededAreLeftOut) {
    machine().storage.drivers = {
        {"disk1", std::nullopt},
        {"disk2", Description{{"Bytes (Read)", Integer{5}}}},
        {"disk3", Description{{"Bytes (Read)", Floating{5}}, {"Bytes (Write)", Integer{5}}}},
        {"disk4", Description{{"Bytes (Read)", Integer{-1}}, {"Bytes (Write)", Integer{5}}}},
        {"disk5", Description{{"Bytes (Read)", std::string("5")}, {"Bytes (Write)", Integer{5}}}},
        driver("", 1, 2),
        driver("disk0", 7, 9),
    };
    auto storage = platform::machineBlockStorage();
    std::vector<platform::DiskCounters> disks;
    ASSERT_TRUE(storage->read(disks));
    EXPECT_EQ(disks, (std::vector<platform::DiskCounters>{{"disk0", 7, 9}}));
}

TEST_F(DarwinStorageTests, NoDriversOrAFailingLookupGiveNoFigures) {
    auto clock = std::make_shared<testing::ManualClock>();
    DiskIOSampler sampler(platform::machineBlockStorage(), clock);
    EXPECT_FALSE(sampler.sample());
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(sampler.sample());  // no disk at all

    machine().storage.drivers = {driver("disk0", 1, 1)};
    machine().storage.matchingFails = true;
    auto storage = platform::machineBlockStorage();
    std::vector<platform::DiskCounters> disks;
    EXPECT_FALSE(storage->read(disks));
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(sampler.sample());
}

// A lookup may succeed with no iterator at all (IOKitLib.h): no disks, and nothing to release.
TEST_F(DarwinStorageTests, ALookupWithANullIteratorListsNoDisks) {
    machine().storage.drivers = {driver("disk0", 1, 1)};
    machine().storage.nullIterator = true;
    auto storage = platform::machineBlockStorage();
    std::vector<platform::DiskCounters> disks{{"stale", 1, 1}};
    EXPECT_TRUE(storage->read(disks));
    EXPECT_TRUE(disks.empty());
    EXPECT_EQ(calls("IOObjectRelease"), 0);
}

TEST_F(DarwinStorageTests, LoadAveragesFromGetloadavg) {
    machine().load = {3, {1.5, 0.75, 0.25}};
    LoadAverageSampler sampler;
    EXPECT_EQ(sampler.sample(), (LoadAverage{1.5, 0.75, 0.25}));
    machine().load.available = 2;
    EXPECT_EQ(sampler.sample(), std::nullopt);
    machine().load.available = -1;
    EXPECT_EQ(sampler.sample(), std::nullopt);
    EXPECT_EQ(calls("getloadavg"), 3);
}

}  // namespace
}  // namespace orrelin::darwin_simulation
