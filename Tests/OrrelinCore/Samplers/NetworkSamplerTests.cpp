#include "OrrelinCore/Samplers/NetworkSampler.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "Support/Allocations/AllocationCounter.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

using namespace std::chrono_literals;

TEST(NetworkMathTests, DeltaIsTakenModulo2To32) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    struct Row {
        std::uint32_t previous;
        std::uint32_t current;
        std::uint64_t delta;
    };
    const Row rows[] = {
        {7, 7, 0},
        {1000, 3000, 2000},
        {kMax - 99, 50, 150},  // wrapped once
        {kMax, 0, 1},
        {0, kMax, kMax},
        {50, 49, kMax},  // went backwards (counters reset): read as a wrap
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.previous << " -> " << row.current);
        EXPECT_EQ(NetworkMath::delta(row.previous, row.current), row.delta);
    }
}

TEST(NetworkMathTests, SecondsOfAnyDuration) {
    struct Row {
        const char* name;
        double seconds;
        double expected;
    };
    const Row rows[] = {
        {"nanoseconds", NetworkMath::seconds(1'500'000'000ns), 1.5},
        {"milliseconds", NetworkMath::seconds(1500ms), 1.5},
        {"floating seconds", NetworkMath::seconds(std::chrono::duration<double>(1.5)), 1.5},
        {"minutes", NetworkMath::seconds(2min), 120},
        {"negative", NetworkMath::seconds(-1500ms), -1.5},
        {"below a second", NetworkMath::seconds(-250us), -0.00025},
        {"zero", NetworkMath::seconds(0ns), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.seconds, row.expected);
    }
}

TEST(NetworkInterfaceFilterTests, NamedInterfaces) {
    struct Row {
        const char* name;
        bool counted;
    };
    const Row rows[] = {
        {"en0", true},      {"en5", true},    {"xhc0", true},  // lower case: not the XHC prefix
        {"Lo0", true},      {"", true},       {"a", true},        {"enlo0", true},
        {"vmnet1", true},   {"lo0", false},   {"lo", false},      {"utun2", false},
        {"utun3", false},   {"awdl0", false}, {"llw0", false},    {"ap1", false},
        {"bridge0", false}, {"anpi0", false}, {"vmenet0", false}, {"XHC0", false},
        {"ipsec0", false},  {"gif0", false},  {"stf0", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NetworkInterfaceFilter::isCounted(row.name), row.counted);
    }
}

// Every excluded prefix excludes, and only in its own case.
TEST(NetworkInterfaceFilterTests, EveryPrefixIsCaseSensitive) {
    for (std::string_view prefix : NetworkInterfaceFilter::excludedPrefixes) {
        SCOPED_TRACE(prefix);
        std::string name(prefix);
        name += '0';
        EXPECT_FALSE(NetworkInterfaceFilter::isCounted(name));
        const auto first = static_cast<unsigned char>(name[0]);
        name[0] =
            static_cast<char>(std::isupper(first) ? std::tolower(first) : std::toupper(first));
        EXPECT_TRUE(NetworkInterfaceFilter::isCounted(name));
    }
}

class NetworkSamplerTests : public ::testing::Test {
protected:
    using Entry = testing::FakeInterfaceAddresses::Entry;
    static constexpr unsigned kUpRunning = platform::interfaceUp | platform::interfaceRunning;

    std::shared_ptr<testing::FakeInterfaceAddresses> interfaces =
        std::make_shared<testing::FakeInterfaceAddresses>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    NetworkSampler sampler{interfaces, clock};
};

TEST_F(NetworkSamplerTests, FirstCallPrimesThenRatesCoverTheInterval) {
    interfaces->setLink("en0", 10'000, 4'000);
    EXPECT_EQ(sampler.sample(), std::nullopt);
    clock->advance(2s);
    interfaces->setLink("en0", 12'000, 4'500);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{1000, 250}));
    // The next interval starts where this one ended, and is not rounded.
    clock->advance(1500ms);
    interfaces->setLink("en0", 12'003, 4'500);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{2, 0}));
}

TEST_F(NetworkSamplerTests, SumsCountedInterfacesAcrossAWrap) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    interfaces->setLink("en0", kMax - 99, 7);
    interfaces->setLink("en1", 1'000, kMax);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    interfaces->setLink("en0", 50, 7);
    interfaces->setLink("en1", 1'100, 9);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{150 + 100, 0 + 10}));
}

// Entries that must not be read: each row's entry gains 1000 bytes each way between the two
// calls beside en0, which gains 10, so anything but 10 shows the entry was counted.
TEST_F(NetworkSamplerTests, ReadsOnlyUpRunningLinkEntriesOfCountedInterfaces) {
    struct Row {
        const char* why;
        Entry entry;
    };
    const platform::LinkData data{5'000, 5'000};
    const Row rows[] = {
        {"up but not running", {"en1", platform::interfaceUp, platform::addressFamilyLink, data}},
        {"running but not up",
         {"en1", platform::interfaceRunning, platform::addressFamilyLink, data}},
        {"down", {"en1", 0, platform::addressFamilyLink, data}},
        {"loopback flag under another name",
         {"en1", kUpRunning | platform::interfaceLoopback, platform::addressFamilyLink, data}},
        {"excluded name", {"utun0", kUpRunning, platform::addressFamilyLink, data}},
        {"loopback name", {"lo0", kUpRunning, platform::addressFamilyLink, data}},
        {"not a link-layer entry", {"en1", kUpRunning, 2, data}},
        {"no address", {"en1", kUpRunning, std::nullopt, data}},
        {"no statistics", {"en1", kUpRunning, platform::addressFamilyLink, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto list = std::make_shared<testing::FakeInterfaceAddresses>();
        NetworkSampler sampler(list, clock);
        list->setLink("en0", 0, 0);
        list->entries.push_back(row.entry);
        ASSERT_EQ(sampler.sample(), std::nullopt);
        clock->advance(1s);
        list->setLink("en0", 10, 10);
        if (list->entries[1].data) {
            list->entries[1].data = platform::LinkData{6'000, 6'000};
        }
        EXPECT_EQ(sampler.sample(), (NetworkThroughput{10, 10}));
    }
    // Other flags beside up and running do not matter.
    interfaces->setLink("en0", 0, 0, kUpRunning | 0x2 | 0x800);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    interfaces->setLink("en0", 10, 10, kUpRunning | 0x2 | 0x800);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{10, 10}));
}

TEST_F(NetworkSamplerTests, OnlyInterfacesInBothReadingsCount) {
    interfaces->setLink("en0", 0, 0);
    interfaces->setLink("en2", 500, 500);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    // en1 comes up, en2 goes away: only en0 counts.
    interfaces->setLink("en0", 10, 20);
    interfaces->setLink("en1", 9'000, 9'000);
    std::erase_if(interfaces->entries, [](const Entry& entry) { return entry.name == "en2"; });
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{10, 20}));
    // From then on en1 counts too.
    clock->advance(1s);
    interfaces->setLink("en0", 20, 40);
    interfaces->setLink("en1", 9'100, 9'001);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{110, 21}));
}

TEST_F(NetworkSamplerTests, NoTimePassedPrimesAgain) {
    struct Row {
        const char* name;
        std::chrono::nanoseconds step;
    };
    const Row rows[] = {{"no time", 0ns}, {"time went back", -1s}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto list = std::make_shared<testing::FakeInterfaceAddresses>();
        NetworkSampler sampler(list, clock);
        list->setLink("en0", 0, 0);
        ASSERT_EQ(sampler.sample(), std::nullopt);
        clock->advance(row.step);
        list->setLink("en0", 1'000, 1'000);
        EXPECT_EQ(sampler.sample(), std::nullopt);
        // Measured from the reading of the call that returned nothing.
        clock->advance(1s);
        list->setLink("en0", 1'500, 1'200);
        EXPECT_EQ(sampler.sample(), (NetworkThroughput{500, 200}));
    }
}

TEST_F(NetworkSamplerTests, AnUnreadableListCountsAsNoInterfaces) {
    interfaces->fails = true;
    EXPECT_EQ(sampler.sample(), std::nullopt);  // still primes
    clock->advance(1s);
    interfaces->fails = false;
    interfaces->setLink("en0", 100, 100);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{0, 0}));
    clock->advance(1s);
    interfaces->fails = true;
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{0, 0}));
    // Recovering: the previous reading was empty, so this one has nothing to compare with.
    clock->advance(1s);
    interfaces->fails = false;
    interfaces->setLink("en0", 300, 300);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{0, 0}));
    clock->advance(1s);
    interfaces->setLink("en0", 350, 310);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{50, 10}));
}

TEST_F(NetworkSamplerTests, TheLaterEntryOfADuplicateNameWins) {
    const auto list = [&](std::uint32_t first, std::uint32_t later) {
        const platform::LinkData a{first, first};
        const platform::LinkData b{later, later};
        interfaces->entries = {{"en0", kUpRunning, platform::addressFamilyLink, a},
                               {"en1", kUpRunning, platform::addressFamilyLink, a},
                               {"en0", kUpRunning, platform::addressFamilyLink, b}};
    };
    list(100, 1'000);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    list(100, 3'000);
    EXPECT_EQ(sampler.sample(), (NetworkThroughput{2'000, 2'000}));
}

TEST_F(NetworkSamplerTests, SteadyStateAllocatesNothing) {
    for (const char* name : {"en0", "en1", "en2", "wlp0s20f3", "enx0123456789ab"}) {
        interfaces->setLink(name, 0, 0);
    }
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    ASSERT_TRUE(sampler.sample());  // both lists have grown to the machine's interfaces
    clock->advance(1s);
    interfaces->setLink("en1", 4'000, 2'000);
    const long long before = testing::allocationCount();
    const std::optional<NetworkThroughput> throughput = sampler.sample();
    const long long used = testing::allocationCount() - before;
    EXPECT_EQ(throughput, (NetworkThroughput{4'000, 2'000}));
    EXPECT_EQ(used, 0);
}

TEST(NetworkSamplerMachineTests, LiveReadCountersLeavesOutWhatIsNotCounted) {
    const std::map<std::string, NetworkSampler::Counters> counters = NetworkSampler::readCounters();
    for (const auto& [name, value] : counters) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(NetworkInterfaceFilter::isCounted(name));
    }
    // The loopback's name on Linux and on macOS.
    for (const char* loopback : {"lo", "lo0"}) {
        EXPECT_EQ(counters.count(loopback), 0u) << loopback;
    }
}

}  // namespace
}  // namespace orrelin
