// The network sampler on the simulated Mac, through the NET_RT_IFLIST2 list: each interface's
// if_data64 counts, whole past 2^32, of counted interfaces that are up and running; the
// multicast messages between them are stepped over; a list that grows between the size query and
// the read is read again; a failing list gives nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OrrelinCore/Samplers/NetworkSampler.hpp"
#include "OrrelinPlatform/InterfaceAddresses.hpp"
#include "SimulatedMacTest.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin::darwin_simulation {
namespace {

// The interface flags as macOS numbers them.
constexpr unsigned kUp = 0x1;
constexpr unsigned kLoopback = 0x8;
constexpr unsigned kRunning = 0x40;
constexpr unsigned kActive = kUp | kRunning;

constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

using Counters = NetworkSampler::Counters;
using Bytes = std::pair<std::uint64_t, std::uint64_t>;

class DarwinNetworkTests : public SimulatedMacTest {};

TEST_F(DarwinNetworkTests, OnlyActiveCountedInterfacesCount) {
    struct Row {
        const char* label;
        std::vector<Interface> interfaces;
        std::map<std::string, Counters> expected;
    };
    const Row rows[] = {
        {"ethernet and wi-fi",
         {{"en0", kActive, Bytes{1000, 2000}}, {"en1", kActive, Bytes{7, 9}, false}},
         {{"en0", {1000, 2000}}, {"en1", {7, 9}}}},
        {"loopback, tunnels, bridges and peer-to-peer links are left out",
         {{"lo0", kActive | kLoopback, Bytes{5, 5}},
          {"utun3", kActive, Bytes{6, 6}},
          {"bridge0", kActive, Bytes{7, 7}},
          {"awdl0", kActive, Bytes{8, 8}},
          {"en0", kActive, Bytes{1, 2}}},
         {{"en0", {1, 2}}}},
        {"down or not running", {{"en0", kUp, Bytes{1, 2}}, {"en1", kRunning, Bytes{3, 4}}}, {}},
        {"counters past 2^32, whole",
         {{"en0", kActive, Bytes{5 * k2To32 + 7, k2To32}}},
         {{"en0", {5 * k2To32 + 7, k2To32}}}},
        {"a name longer than sdl_data's twelve bytes",
         {{"en12345678901", kActive, Bytes{3, 4}}},
         {{"en12345678901", {3, 4}}}},
        {"no interfaces", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().network.interfaces = row.interfaces;
        EXPECT_EQ(NetworkSampler::readCounters(), row.expected);
        EXPECT_EQ(calls("sysctl"), 2);  // the size, then the list
        EXPECT_EQ(calls("getifaddrs"), 0);
    }
}

// More than 4 GiB in an interval, on a counter already past 2^32, counts whole: the 32-bit
// if_data of getifaddrs would have shown 2 GiB.
TEST_F(DarwinNetworkTests, ThroughputOfMoreThan4GiBPerInterval) {
    auto clock = std::make_shared<testing::ManualClock>();
    NetworkSampler sampler(platform::machineInterfaceAddresses(), clock);
    machine().network.interfaces = {{"en0", kActive, Bytes{k2To32 - 256, 1000}},
                                    {"lo0", kActive | kLoopback, Bytes{0, 0}}};
    EXPECT_FALSE(sampler.sample());  // primes

    clock->advance(std::chrono::seconds(2));
    machine().network.interfaces = {{"en0", kActive, Bytes{k2To32 - 256 + 6 * kGiB, 5000}},
                                    {"lo0", kActive | kLoopback, Bytes{kGiB, kGiB}}};
    const auto throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    EXPECT_DOUBLE_EQ(throughput->bytesInPerSecond, 6.0 * kGiB / 2);
    EXPECT_DOUBLE_EQ(throughput->bytesOutPerSecond, 4000.0 / 2);
    ASSERT_EQ(throughput->interfaces.size(), 1u);
    EXPECT_EQ(throughput->interfaces[0].bytesInTotal, k2To32 - 256 + 6 * kGiB);

    // Re-created between two samples: its counters start again, and it has no rate this time.
    clock->advance(std::chrono::seconds(1));
    machine().network.interfaces = {{"en0", kActive, Bytes{10, 20}}};
    const auto again = sampler.sample();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytesInPerSecond, 0);
    EXPECT_EQ(again->interfaces[0].bytesInPerSecond, std::nullopt);
}

TEST_F(DarwinNetworkTests, AFailingListReadsAsNothingMoving) {
    auto clock = std::make_shared<testing::ManualClock>();
    auto interfaces = platform::machineInterfaceAddresses();
    machine().network.interfaces = {{"en0", kActive, Bytes{1, 2}}};
    machine().network.fails = true;
    std::vector<platform::InterfaceAddress> entries;
    EXPECT_FALSE(interfaces->read(entries));
    EXPECT_TRUE(NetworkSampler::readCounters().empty());

    // Primed on an empty reading, a failed list reads as nothing moving, and so does the first
    // reading after the list is back, which has nothing to compare with.
    NetworkSampler sampler(interfaces, clock);
    EXPECT_FALSE(sampler.sample());
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(sampler.sample(), NetworkThroughput{});
    machine().network.fails = false;
    clock->advance(std::chrono::seconds(1));
    const auto back = sampler.sample();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytesInPerSecond, 0);
    machine().network.interfaces = {{"en0", kActive, Bytes{101, 202}}};
    clock->advance(std::chrono::seconds(1));
    const auto moving = sampler.sample();
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->bytesInPerSecond, 100);
    EXPECT_EQ(moving->bytesOutPerSecond, 200);
}

// An interface that comes up between the size query and the read makes the list longer than the
// buffer asked for; the layer asks again and lists it.
TEST_F(DarwinNetworkTests, AListThatGrowsIsReadAgain) {
    machine().network.interfaces = {{"en0", kActive, Bytes{1, 2}}};
    int grown = 0;
    machine().network.afterSizeQuery = [&grown] {
        if (grown++ == 0) {
            for (int i = 0; i < 40; ++i) {
                machine().network.interfaces.push_back(
                    {"en" + std::to_string(i + 1), kActive, Bytes{3, 4}});
            }
        }
    };
    auto interfaces = platform::machineInterfaceAddresses();
    std::vector<platform::InterfaceAddress> entries;
    ASSERT_TRUE(interfaces->read(entries));
    EXPECT_EQ(entries.size(), 41u);
    EXPECT_GE(calls("sysctl"), 4);
}

TEST_F(DarwinNetworkTests, EveryInterfaceIsListedWithItsFlagsAndCounters) {
    machine().network.interfaces = {{"en0", kActive, Bytes{10, 20}},
                                    {"en1", kUp, std::nullopt, false}};
    auto interfaces = platform::machineInterfaceAddresses();
    std::vector<platform::InterfaceAddress> entries;
    ASSERT_TRUE(interfaces->read(entries));
    ASSERT_EQ(entries.size(), 2u);
    struct Row {
        std::string name;
        unsigned flags;
        platform::LinkData data;
    };
    const Row rows[] = {
        {"en0", kActive, platform::LinkData{10, 20}},
        {"en1", kUp, platform::LinkData{0, 0}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, rows[i].name);
        EXPECT_EQ(entries[i].flags, rows[i].flags);
        EXPECT_EQ(entries[i].family, 18);  // AF_LINK
        EXPECT_EQ(entries[i].data, rows[i].data);
    }
}

}  // namespace
}  // namespace orrelin::darwin_simulation
