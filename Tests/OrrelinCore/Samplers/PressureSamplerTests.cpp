// The pressure sampler on fake sources: Linux's stalls converted figure by figure, macOS's level
// and available share read as the kernel's four-byte integers, each figure absent alone.
#include "OrrelinCore/Samplers/PressureSampler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/FakePlatform.hpp"

namespace orrelin {
namespace {

using platform::StallLine;
using platform::StallLines;

// Both names double as keys into the fake's values, so a test sees a figure only if the sampler
// asks for exactly these sysctls.
constexpr const char* levelName = "kern.memorystatus_vm_pressure_level";
constexpr const char* availableName = "kern.memorystatus_level";

// GoogleTest builds a new fixture for each test, so the stalls and values set in one never reach
// another. The sampler stays declared after both fakes because members are initialised in
// declaration order and it is constructed from them.
struct PressureSamplerTests : ::testing::Test {
    std::shared_ptr<testing::FakePressureStall> stalls =
        std::make_shared<testing::FakePressureStall>();
    std::shared_ptr<testing::FakeKernelValues> kernel =
        std::make_shared<testing::FakeKernelValues>();
    PressureSampler sampler{stalls, kernel};
};

TEST_F(PressureSamplerTests, TakesEachStallAsTheKernelGivesIt) {
    // Slot 0 comes back as cpu and slot 1 as memory. The three averages pass through unchanged,
    // while the total is divided by a million: 4'200'000 becomes 4.2. The missing second line must
    // stay absent rather than turn into zeros.
    stalls->lines[0] = StallLines{StallLine{1.25, 0.5, 0.1, 4'200'000}, std::nullopt};
    stalls->lines[1] =
        StallLines{StallLine{12.5, 6.25, 2, 96'000'000}, StallLine{4, 2, 0.75, 1'500'000}};
    const auto pressure = sampler.sample();
    ASSERT_TRUE(pressure.has_value());
    EXPECT_EQ(pressure->cpu, (ResourceStall{StallFigures{1.25, 0.5, 0.1, 4.2}, std::nullopt}));
    EXPECT_EQ(pressure->memory,
              (ResourceStall{StallFigures{12.5, 6.25, 2, 96}, StallFigures{4, 2, 0.75, 1.5}}));
    EXPECT_FALSE(pressure->io.has_value()) << "no io file: absent alone";
    // No kernel value was set, so both sysctl figures are absent while the stalls alone keep the
    // sample present.
    EXPECT_FALSE(pressure->memoryLevel.has_value());
    EXPECT_FALSE(pressure->memoryAvailablePercent.has_value());
}

TEST_F(PressureSamplerTests, ReadsTheMemoryPressureLevelAndAvailableShare) {
    struct Row {
        const char* name;
        std::optional<std::int32_t> level;      // absent: no such sysctl
        std::optional<std::int32_t> available;  // absent: no such sysctl
        std::optional<MemoryPressureLevel> expectedLevel;
        std::optional<double> expectedAvailable;
    };
    // Each row leaves at least one acceptable figure, so the sample itself stays present and a
    // refused figure shows up as absent beside it. The shares 0 and 100 are both accepted, which
    // makes the range inclusive; 101 and -1 fall just outside it.
    const std::vector<Row> rows{
        {"normal", 1, 62, MemoryPressureLevel::normal, 62},
        {"warning", 2, 20, MemoryPressureLevel::warning, 20},
        {"critical", 4, 0, MemoryPressureLevel::critical, 0},
        {"an unknown level", 3, 100, std::nullopt, 100},
        {"xnu's internal urgent level, never handed out", 0, 50, std::nullopt, 50},
        {"a share above 100", 1, 101, MemoryPressureLevel::normal, std::nullopt},
        {"a negative share", 1, -1, MemoryPressureLevel::normal, std::nullopt},
        {"the level alone", 2, std::nullopt, MemoryPressureLevel::warning, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the previous row's values have to go before an absent
        // sysctl can be told from a set one.
        kernel->values.clear();
        if (row.level) {
            kernel->setInteger(levelName, *row.level);
        }
        if (row.available) {
            kernel->setInteger(availableName, *row.available);
        }
        const auto pressure = sampler.sample();
        ASSERT_TRUE(pressure.has_value());
        EXPECT_EQ(pressure->memoryLevel, row.expectedLevel);
        EXPECT_EQ(pressure->memoryAvailablePercent, row.expectedAvailable);
        EXPECT_FALSE(pressure->cpu.has_value());
    }
}

// A value of another size than CTLTYPE_INT's four bytes is not the integer asked for.
TEST_F(PressureSamplerTests, RefusesAKernelValueOfTheWrongSize) {
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end. Read as a little-endian number these two bytes give 1, a valid level, so only the size
    // check can refuse them.
    kernel->values[levelName] = std::string("\x01\x00", 2);
    // The first four of these eight bytes would read as 16, a share within range, so cutting the
    // value short would wrongly pass.
    kernel->values[availableName] = std::string("\x10\x00\x00\x00\x00\x00\x00\x00", 8);
    EXPECT_EQ(sampler.sample(), std::nullopt);
}

TEST_F(PressureSamplerTests, IsAbsentWhenTheSystemGivesNothing) {
    EXPECT_EQ(sampler.sample(), std::nullopt);
    // Null sources are allowed and count as sources that give nothing.
    PressureSampler unset(nullptr, nullptr);
    EXPECT_EQ(unset.sample(), std::nullopt);
}

}  // namespace
}  // namespace orrelin
