// The network sampler on the simulated Mac, through getifaddrs: only the link-layer entries'
// if_data counts, of counted interfaces that are up and running; the 32-bit counters wrap; an
// interface without if_data and a failing list give nothing. Every list is freed.
#include <gtest/gtest.h>

#include <chrono>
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

using Counters = NetworkSampler::Counters;

class DarwinNetworkTests : public SimulatedMacTest {};

TEST_F(DarwinNetworkTests, OnlyTheLinkLayerDataOfActiveCountedInterfacesCounts) {
    struct Row {
        const char* label;
        std::vector<Interface> interfaces;
        std::map<std::string, Counters> expected;
    };
    const Row rows[] = {
        {"ethernet and wi-fi",
         {{"en0", kActive, std::pair{1000u, 2000u}}, {"en1", kActive, std::pair{7u, 9u}, false}},
         {{"en0", {1000, 2000}}, {"en1", {7, 9}}}},
        {"loopback, tunnels, bridges and peer-to-peer links are left out",
         {{"lo0", kActive | kLoopback, std::pair{5u, 5u}},
          {"utun3", kActive, std::pair{6u, 6u}},
          {"bridge0", kActive, std::pair{7u, 7u}},
          {"awdl0", kActive, std::pair{8u, 8u}},
          {"en0", kActive, std::pair{1u, 2u}}},
         {{"en0", {1, 2}}}},
        {"down or not running",
         {{"en0", kUp, std::pair{1u, 2u}}, {"en1", kRunning, std::pair{3u, 4u}}},
         {}},
        {"an interface without if_data",
         {{"en0", kActive, std::nullopt}, {"en1", kActive, std::pair{3u, 4u}}},
         {{"en1", {3, 4}}}},
        {"counters past 2^31",
         {{"en0", kActive, std::pair{0xFFFFFFF0u, 0x80000000u}}},
         {{"en0", {0xFFFFFFF0u, 0x80000000u}}}},
        {"no interfaces", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().network.interfaces = row.interfaces;
        EXPECT_EQ(NetworkSampler::readCounters(), row.expected);
        EXPECT_EQ(calls("getifaddrs"), 1);
    }
}

TEST_F(DarwinNetworkTests, ThroughputOverAnIntervalWithAWrappedCounter) {
    auto clock = std::make_shared<testing::ManualClock>();
    NetworkSampler sampler(platform::machineInterfaceAddresses(), clock);
    machine().network.interfaces = {{"en0", kActive, std::pair{0xFFFFFF00u, 1000u}},
                                    {"lo0", kActive | kLoopback, std::pair{0u, 0u}}};
    EXPECT_FALSE(sampler.sample());  // primes

    clock->advance(std::chrono::seconds(2));
    machine().network.interfaces = {{"en0", kActive, std::pair{0x100u, 5000u}},
                                    {"lo0", kActive | kLoopback, std::pair{1u << 30, 1u << 30}}};
    const auto throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    EXPECT_DOUBLE_EQ(throughput->bytesInPerSecond, 512.0 / 2);
    EXPECT_DOUBLE_EQ(throughput->bytesOutPerSecond, 4000.0 / 2);
    EXPECT_EQ(calls("freeifaddrs"), 2);
}

TEST_F(DarwinNetworkTests, AFailingListReadsAsNothingMoving) {
    auto clock = std::make_shared<testing::ManualClock>();
    auto interfaces = platform::machineInterfaceAddresses();
    machine().network.interfaces = {{"en0", kActive, std::pair{1u, 2u}}};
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
    EXPECT_EQ(sampler.sample(), NetworkThroughput{});
    machine().network.interfaces = {{"en0", kActive, std::pair{101u, 202u}}};
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{100, 200}));
    EXPECT_EQ(calls("freeifaddrs"), 2);
}

TEST_F(DarwinNetworkTests, EveryEntryIsListedWithItsFamily) {
    machine().network.interfaces = {{"en0", kActive, std::pair{10u, 20u}},
                                    {"en1", kUp, std::nullopt, false}};
    auto interfaces = platform::machineInterfaceAddresses();
    std::vector<platform::InterfaceAddress> entries;
    ASSERT_TRUE(interfaces->read(entries));
    ASSERT_EQ(entries.size(), 3u);
    struct Row {
        std::string name;
        unsigned flags;
        int family;
        std::optional<platform::LinkData> data;
    };
    const Row rows[] = {
        {"en0", kActive, 18, platform::LinkData{10, 20}},  // AF_LINK
        {"en0", kActive, 2, std::nullopt},                 // AF_INET: no statistics
        {"en1", kUp, 18, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, rows[i].name);
        EXPECT_EQ(entries[i].flags, rows[i].flags);
        EXPECT_EQ(entries[i].family, rows[i].family);
        EXPECT_EQ(entries[i].data, rows[i].data);
    }
}

}  // namespace
}  // namespace orrelin::darwin_simulation
