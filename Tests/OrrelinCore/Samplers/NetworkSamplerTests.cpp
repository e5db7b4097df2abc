#include "OrrelinCore/Samplers/NetworkSampler.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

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
        SCOPED_TRACE(testing::Message() << row.previous << " -> " << row.current);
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

}  // namespace
}  // namespace orrelin
