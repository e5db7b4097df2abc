// The network sampler on the simulated Mac as a program that is not Apple's: the NET_RT_IFLIST2
// list names the interfaces (its address and multicast messages stepped over, and the stale
// gateway address some interfaces' messages carry), and each counted interface's whole counters
// come from its ifmib record; where that record is refused, the list's 32-bit counters are
// differenced across their wraps and the totals say they are 32-bit. A list that grows between the
// size query and the read is read again; a failing list gives nothing.
#include <gtest/gtest.h>

#include <cerrno>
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
        {"each listed after one with an address, its stale gateway first",
         {{"en0", kActive, Bytes{1, 2}},
          {"en1", kActive, Bytes{3, 4}},
          {"en12345678901", kActive, Bytes{5, 6}}},
         {{"en0", {1, 2}}, {"en1", {3, 4}}, {"en12345678901", {5, 6}}}},
        {"no interfaces", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().network.interfaces = row.interfaces;
        EXPECT_EQ(NetworkSampler::readCounters(), row.expected);
        // The size, then the list, then one ifmib record per counted interface.
        EXPECT_EQ(calls("sysctl") - calls("sysctl ifmib"), 2);
        EXPECT_EQ(calls("sysctl ifmib"), static_cast<int>(row.expected.size()));
        EXPECT_EQ(calls("getifaddrs"), 0);
    }
}

// More than 4 GiB in an interval, on a counter already past 2^32, counts whole through the
// ifmib record: the list's own counters, cut to 32 bits, would have shown 2 GiB.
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
    EXPECT_EQ(throughput->interfaces[0].bytesOutTotal, 5000u);
    EXPECT_EQ(throughput->interfaces[0].counterBits, 64u);

    // Re-created between two samples: its counters start again, and it has no rate this time.
    clock->advance(std::chrono::seconds(1));
    machine().network.interfaces = {{"en0", kActive, Bytes{10, 20}}};
    const auto again = sampler.sample();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytesInPerSecond, 0);
    EXPECT_EQ(again->interfaces[0].bytesInPerSecond, std::nullopt);
}

// With the ifmib records refused only the list's counters are left: rounded down to 1,024 and
// cut to 32 bits, as xnu hands them to a program that is not Apple's. Their wrap is an increase,
// never a counter gone backwards, and the totals say they are 32-bit.
TEST_F(DarwinNetworkTests, With32BitCountersOnlyAWrapIsAnIncrease) {
    struct Row {
        const char* label;
        std::optional<int> ifmibError;
        std::size_t ifmibRecordSize;
    };
    const Row rows[] = {
        {"the records refused", EPERM, 180},
        {"a record shorter than ifmibdata, not read past its end", std::nullopt, 176},
    };
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshMachine();
        machine().network.ifmibError = row.ifmibError;
        machine().network.ifmibRecordSize = row.ifmibRecordSize;
        auto clock = std::make_shared<testing::ManualClock>();
        NetworkSampler sampler(platform::machineInterfaceAddresses(), clock);
        // 512 KiB below the fifth wrap, then 1 MiB received and 3 KiB sent in 2 seconds.
        machine().network.interfaces = {{"en0", kActive, Bytes{5 * k2To32 - kMiB / 2, 7 * 1024}}};
        EXPECT_FALSE(sampler.sample());
        clock->advance(std::chrono::seconds(2));
        machine().network.interfaces = {
            {"en0", kActive, Bytes{5 * k2To32 + kMiB / 2, 10 * 1024 + 1000}}};
        const auto throughput = sampler.sample();
        ASSERT_TRUE(throughput);
        EXPECT_EQ(throughput->bytesInPerSecond, kMiB / 2);
        EXPECT_EQ(throughput->bytesOutPerSecond, 3 * 1024 / 2);
        ASSERT_EQ(throughput->interfaces.size(), 1u);
        const InterfaceThroughput& en0 = throughput->interfaces[0];
        EXPECT_EQ(en0.bytesInPerSecond, kMiB / 2);
        EXPECT_EQ(en0.bytesInTotal, kMiB / 2);  // the low 32 bits
        EXPECT_EQ(en0.bytesOutTotal, 10 * 1024u);  // rounded down to 1,024
        EXPECT_EQ(en0.counterBits, 32u);
    }
}

// An interface that goes between the list and its ifmib record has no figures for the interval;
// the others add up. So has an index that names another interface by the time it is asked.
TEST_F(DarwinNetworkTests, AnInterfaceGoneBeforeItsRecordIsLeftOut) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "its index given to another interface" : "removed");
        freshMachine();
        auto clock = std::make_shared<testing::ManualClock>();
        NetworkSampler sampler(platform::machineInterfaceAddresses(), clock);
        const auto script = [](std::uint64_t step) {
            machine().network.interfaces = {{"en0", kActive, Bytes{6 * kGiB * step, step}, true, 4},
                                            {"en1", kActive, Bytes{1000 * step, step}, true, 5}};
        };
        script(1);
        EXPECT_FALSE(sampler.sample());
        clock->advance(std::chrono::seconds(1));
        script(2);
        machine().network.afterList = [renamed] {
            auto& interfaces = machine().network.interfaces;
            if (renamed) {
                interfaces[0].name = "en7";
            } else {
                interfaces.erase(interfaces.begin());
            }
        };
        const auto throughput = sampler.sample();
        ASSERT_TRUE(throughput);
        EXPECT_EQ(throughput->bytesInPerSecond, 1000);
        ASSERT_EQ(throughput->interfaces.size(), 1u);
        EXPECT_EQ(throughput->interfaces[0].name, "en1");
        EXPECT_EQ(throughput->interfaces[0].counterBits, 64u);
    }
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
    machine().network.interfaces = {{"en0", kActive, Bytes{k2To32 + 2047, 1023}, true, 3},
                                    {"en1", kUp, std::nullopt, false, 9}};
    auto interfaces = platform::machineInterfaceAddresses();
    std::vector<platform::InterfaceAddress> entries;
    ASSERT_TRUE(interfaces->read(entries));
    ASSERT_EQ(entries.size(), 2u);
    struct Row {
        std::string name;
        unsigned flags;
        platform::LinkData data;
    };
    // The list's own counters, as xnu hands them to a program that is not Apple's: rounded down
    // to 1,024 and cut to 32 bits.
    const Row rows[] = {
        {"en0", kActive, platform::LinkData{1024, 0, 32}},
        {"en1", kUp, platform::LinkData{0, 0, 32}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, rows[i].name);
        EXPECT_EQ(entries[i].flags, rows[i].flags);
        EXPECT_EQ(entries[i].family, 18);  // AF_LINK
        EXPECT_EQ(entries[i].data, rows[i].data);
    }
    EXPECT_EQ(entries[0].index, 3u);
    EXPECT_EQ(entries[1].index, 9u);
}

}  // namespace
}  // namespace orrelin::darwin_simulation
