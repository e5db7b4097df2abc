#include "OrrelinCore/Samplers/NetworkSampler.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Support/Allocations/AllocationCounter.hpp"
#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

using namespace std::chrono_literals;

// The machine's summed rates of a throughput, which most of these tests are about.
using Sums = std::optional<std::pair<double, double>>;
Sums sums(const std::optional<NetworkThroughput>& throughput) {
    if (!throughput) {
        return std::nullopt;
    }
    return std::pair{throughput->bytesInPerSecond, throughput->bytesOutPerSecond};
}
Sums both(double in, double out) {
    return std::pair{in, out};
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The counters are 64-bit: an increase is taken whole, however large, and a counter that went
// backwards has no increase (it started again; reading it as a wrap would invent 2^64 bytes).
TEST(NetworkMathTests, DeltaIsTakenIn64BitsAndNeverWraps) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
    struct Row {
        std::uint64_t previous;
        std::uint64_t current;
        std::optional<std::uint64_t> delta;
    };
    const Row rows[] = {
        {7, 7, 0},
        {1000, 3000, 2000},
        {k2To32 - 100, k2To32 + 50, 150},                   // past 2^32: no wrap to fold
        {5, 5 + 6 * (std::uint64_t{1} << 30), 6ull << 30},  // 6 GiB in one interval
        {0, kMax, kMax},
        {0, std::uint64_t{1} << 63, std::uint64_t{1} << 63},
        {50, 49, std::nullopt},  // went backwards: the counters started again
        {kMax - 99, 50, std::nullopt},
        {k2To32 - 100, 50, std::nullopt},  // what a 32-bit wrap looks like: no longer read as one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.previous << " -> " << row.current);
        EXPECT_EQ(NetworkMath::delta(row.previous, row.current), row.delta);
    }
}

// 32-bit counters wrap every 4 GiB in normal use: a smaller value is a wrap, differenced modulo
// 2^32, never a counter that went backwards.
TEST(NetworkMathTests, WrappingDeltaOf32BitCounters) {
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
        {1, 0, kMax},  // the largest increase a 32-bit counter can show
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.previous << " -> " << row.current);
        EXPECT_EQ(NetworkMath::wrappingDelta(row.previous, row.current), row.delta);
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
    EXPECT_EQ(sums(sampler.sample()), (both(1000, 250)));
    // The next interval starts where this one ended, and is not rounded.
    clock->advance(1500ms);
    interfaces->setLink("en0", 12'003, 4'500);
    EXPECT_EQ(sums(sampler.sample()), (both(2, 0)));
}

// More than 4 GiB in one interval (a 10 GbE link sampled every 15 seconds) is counted whole; a
// 32-bit difference would have reported 2 GiB.
TEST_F(NetworkSamplerTests, CountsMoreThan4GiBPerInterval) {
    const std::uint64_t start = (std::uint64_t{1} << 32) - 10;  // just below 2^32
    interfaces->setLink("en0", start, 7);
    interfaces->setLink("en1", 1'000, 0);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    interfaces->setLink("en0", start + 6 * kGiB, 7 + 6 * kGiB);
    interfaces->setLink("en1", 1'100, 9);
    const std::optional<NetworkThroughput> throughput = sampler.sample();
    EXPECT_EQ(sums(throughput), (both(6 * kGiB + 100, 6 * kGiB + 9)));
    ASSERT_TRUE(throughput);
    ASSERT_EQ(throughput->interfaces.size(), 2u);
    EXPECT_EQ(throughput->interfaces[0],
              (InterfaceThroughput{"en0", 6.0 * kGiB, 6.0 * kGiB, start + 6 * kGiB, 7 + 6 * kGiB}));
}

// Narrow list counters: the whole ones are asked for, once per counted interface and only for
// those; where there are none, the 32-bit counters are differenced across their wrap and the
// interface says its totals are 32-bit; an interface gone before its whole counters has no
// figures this time.
TEST_F(NetworkSamplerTests, NarrowCountersAreCompletedOrDifferencedModulo2To32) {
    constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
    interfaces->setLink("en0", k2To32 - 100, 10, kUpRunning, 32);  // no whole counters
    interfaces->setLink("en1", 5, 5, kUpRunning, 32);               // whole ones
    interfaces->setLink("en2", 1, 1, kUpRunning, 32);               // gone meanwhile
    interfaces->setLink("utun0", 1, 1, kUpRunning, 32);             // not counted
    interfaces->setLink("en3", 1, 1, platform::interfaceUp, 32);    // not running
    interfaces->wholeAnswers = {{"en1", platform::WholeCounters::read},
                                {"en2", platform::WholeCounters::read}};
    interfaces->whole = {{"en1", {7 * k2To32, 3 * k2To32, 64}}, {"en2", {1, 1, 64}}};
    ASSERT_EQ(sampler.sample(), std::nullopt);
    EXPECT_EQ(interfaces->askedForWhole, (std::vector<std::string>{"en0", "en1", "en2"}));

    clock->advance(2s);
    interfaces->setLink("en0", 50, 30, kUpRunning, 32);
    interfaces->whole["en1"] = {7 * k2To32 + 6 * kGiB, 3 * k2To32, 64};
    interfaces->wholeAnswers["en2"] = platform::WholeCounters::gone;
    const std::optional<NetworkThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    EXPECT_EQ(sums(throughput), (both((150 + 6 * kGiB) / 2.0, 20 / 2.0)));
    const std::vector<InterfaceThroughput> expected{
        {"en0", 75, 10, 50, 30, 32},
        {"en1", 3.0 * kGiB, 0, 7 * k2To32 + 6 * kGiB, 3 * k2To32, 64},
    };
    EXPECT_EQ(throughput->interfaces, expected);
}

// A counter that goes backwards (the interface was re-created, its driver reset) gives that
// interface no rate for the interval, and the other interfaces still add up; from the next
// interval on it counts again from its new start.
TEST_F(NetworkSamplerTests, ACounterGoingBackwardsGivesThatInterfaceNoRate) {
    struct Row {
        const char* why;
        std::uint64_t in;
        std::uint64_t out;
    };
    const Row rows[] = {
        {"received went back", 10, 5'500},
        {"sent went back", 9'500, 4},
        {"both went back", 0, 0},
        {"a 32-bit wrap", (std::uint64_t{1} << 32) + 4, 5'500},  // not a backwards step
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto list = std::make_shared<testing::FakeInterfaceAddresses>();
        NetworkSampler sampler(list, clock);
        list->setLink("en0", 1'000, 1'000);
        list->setLink("en1", 9'000, 5'000);
        ASSERT_EQ(sampler.sample(), std::nullopt);
        clock->advance(2s);
        list->setLink("en0", 3'000, 1'500);
        list->setLink("en1", row.in, row.out);
        const std::optional<NetworkThroughput> throughput = sampler.sample();
        ASSERT_TRUE(throughput);
        ASSERT_EQ(throughput->interfaces.size(), 2u);
        const InterfaceThroughput& en1 = throughput->interfaces[1];
        EXPECT_EQ(en1.bytesInTotal, row.in);
        EXPECT_EQ(en1.bytesOutTotal, row.out);
        if (row.in >= 9'000 && row.out >= 5'000) {
            EXPECT_EQ(en1.bytesInPerSecond, (static_cast<double>(row.in) - 9'000) / 2);
            continue;
        }
        EXPECT_EQ(en1.bytesInPerSecond, std::nullopt);
        EXPECT_EQ(en1.bytesOutPerSecond, std::nullopt);
        EXPECT_EQ(sums(throughput), (both(1'000, 250)));  // en0 alone
        clock->advance(1s);
        list->setLink("en0", 3'000, 1'500);
        list->setLink("en1", row.in + 70, row.out + 30);
        EXPECT_EQ(sums(sampler.sample()), (both(70, 30)));
    }
}

// Two interfaces that swap names between two readings ("ip link set name") keep their indexes:
// neither is compared with the other's counters (which would show 9 GB as passed in a second),
// and each, known by its name and index, starts anew as an interface that just came up.
TEST_F(NetworkSamplerTests, InterfacesThatSwapNamesAreKnownByTheirIndex) {
    using Entry = testing::FakeInterfaceAddresses::Entry;
    const auto link = [](const char* name, std::uint64_t in, unsigned index) {
        return Entry{name, kUpRunning, platform::addressFamilyLink,
                     platform::LinkData{in, 0}, index};
    };
    interfaces->entries = {link("eth0", 1'000, 2), link("eth1", 9'000'000'000, 3)};
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    // Renamed both ways; each moved 100 bytes.
    interfaces->entries = {link("eth1", 1'100, 2), link("eth0", 9'000'000'100, 3)};
    const std::optional<NetworkThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    const std::vector<InterfaceThroughput> expected{
        {"eth1", std::nullopt, std::nullopt, 1'100, 0},
        {"eth0", std::nullopt, std::nullopt, 9'000'000'100, 0},
    };
    EXPECT_EQ(throughput->interfaces, expected);
    EXPECT_EQ(sums(throughput), (both(0, 0)));
    // From the next interval on, each counts under its new name.
    clock->advance(1s);
    interfaces->entries = {link("eth1", 1'150, 2), link("eth0", 9'000'000'130, 3)};
    EXPECT_EQ(sums(sampler.sample()), (both(80, 0)));
}

// Jumps as large as a counter can make do not wrap the machine's sum.
TEST_F(NetworkSamplerTests, HugeJumpsDoNotWrapTheSum) {
    constexpr std::uint64_t k2To63 = std::uint64_t{1} << 63;
    interfaces->setLink("en0", 0, 0);
    interfaces->setLink("en1", 0, 0);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    interfaces->setLink("en0", k2To63, 1);
    interfaces->setLink("en1", k2To63, 1);
    EXPECT_EQ(sums(sampler.sample()), (both(2.0 * static_cast<double>(k2To63), 2)));
}

// Each counted interface in the order the system lists it, with its totals; one that just came
// up has its totals and no rate yet.
TEST_F(NetworkSamplerTests, PerInterfaceFiguresInListOrder) {
    interfaces->setLink("wlp2s0", 500, 50);
    interfaces->setLink("lo", 1, 1);  // not counted
    interfaces->setLink("eth0", 100, 10);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(2s);
    interfaces->setLink("wlp2s0", 900, 70);
    interfaces->setLink("lo", 9, 9);
    interfaces->setLink("eth0", 100, 30);
    interfaces->setLink("enx0", 12, 34);  // just came up
    const std::optional<NetworkThroughput> throughput = sampler.sample();
    ASSERT_TRUE(throughput);
    const std::vector<InterfaceThroughput> expected{
        {"wlp2s0", 200, 10, 900, 70},
        {"eth0", 0, 10, 100, 30},
        {"enx0", std::nullopt, std::nullopt, 12, 34},
    };
    EXPECT_EQ(throughput->interfaces, expected);
    EXPECT_EQ(sums(throughput), (both(200, 20)));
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
        EXPECT_EQ(sums(sampler.sample()), (both(10, 10)));
    }
    // Other flags beside up and running do not matter.
    interfaces->setLink("en0", 0, 0, kUpRunning | 0x2 | 0x800);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    interfaces->setLink("en0", 10, 10, kUpRunning | 0x2 | 0x800);
    EXPECT_EQ(sums(sampler.sample()), (both(10, 10)));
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
    EXPECT_EQ(sums(sampler.sample()), (both(10, 20)));
    // From then on en1 counts too.
    clock->advance(1s);
    interfaces->setLink("en0", 20, 40);
    interfaces->setLink("en1", 9'100, 9'001);
    EXPECT_EQ(sums(sampler.sample()), (both(110, 21)));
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
        EXPECT_EQ(sums(sampler.sample()), (both(500, 200)));
    }
}

TEST_F(NetworkSamplerTests, AnUnreadableListCountsAsNoInterfaces) {
    interfaces->fails = true;
    EXPECT_EQ(sampler.sample(), std::nullopt);  // still primes
    clock->advance(1s);
    interfaces->fails = false;
    interfaces->setLink("en0", 100, 100);
    EXPECT_EQ(sums(sampler.sample()), (both(0, 0)));
    clock->advance(1s);
    interfaces->fails = true;
    EXPECT_EQ(sums(sampler.sample()), (both(0, 0)));
    // Recovering: the previous reading was empty, so this one has nothing to compare with.
    clock->advance(1s);
    interfaces->fails = false;
    interfaces->setLink("en0", 300, 300);
    EXPECT_EQ(sums(sampler.sample()), (both(0, 0)));
    clock->advance(1s);
    interfaces->setLink("en0", 350, 310);
    EXPECT_EQ(sums(sampler.sample()), (both(50, 10)));
}

TEST_F(NetworkSamplerTests, TheLaterEntryOfADuplicateNameWins) {
    const auto list = [&](std::uint64_t first, std::uint64_t later) {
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
    const std::optional<NetworkThroughput> throughput = sampler.sample();
    EXPECT_EQ(sums(throughput), (both(2'000, 2'000)));
    // One record per name, at the place of its first entry.
    ASSERT_TRUE(throughput);
    ASSERT_EQ(throughput->interfaces.size(), 2u);
    EXPECT_EQ(throughput->interfaces[0].name, "en0");
    EXPECT_EQ(throughput->interfaces[0].bytesInTotal, 3'000u);
    EXPECT_EQ(throughput->interfaces[1].name, "en1");
}

// The result's own list of interfaces is the one allocation of a steady call.
TEST_F(NetworkSamplerTests, SteadyStateAllocatesOnlyTheResultsList) {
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
    EXPECT_EQ(sums(throughput), (both(4'000, 2'000)));
    EXPECT_EQ(used, 1);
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
