// Linux only: the sampler on the Linux translator, reading a fixture machine's /proc/stat.
#include "OrrelinCore/Samplers/CPUSampler.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace orrelin {
namespace {

// A steady-state sample reads the kept /proc/stat descriptor into its kept buffer and parses it
// into the kept tick lists: the result's two lists (busy shares, seconds per mode) are the only
// allocations.
TEST(CPUSamplerAllocationTests, ASampleOfAFixtureMachineAllocatesOnlyItsList) {
    CPUSampler sampler(std::make_shared<platform::LinuxHostStatistics>(
        std::filesystem::path(ORRELIN_FIXTURES_DIR) / "machine-arm-workstation"));
    EXPECT_EQ(sampler.sample(), std::nullopt);  // opening and the first buffers allocate
    ASSERT_TRUE(sampler.sample());
    const long long before = testing::allocationCount();
    const std::optional<CPUUsage> usage = sampler.sample();
    const long long used = testing::allocationCount() - before;
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->perCoreBusy.size(), 16u);
    EXPECT_EQ(usage->processorSeconds.size(), 16u);
    EXPECT_EQ(used, 2);
}

// Each processor's seconds per mode are its /proc/stat columns over USER_HZ, from the reading the
// load came from.
TEST(CPUSamplerMachineTests, GivesEachProcessorsSecondsPerModeFromTheKernelsColumns) {
    CPUSampler sampler(std::make_shared<platform::LinuxHostStatistics>(
        std::filesystem::path(ORRELIN_FIXTURES_DIR) / "machine-arm-workstation"));
    EXPECT_EQ(sampler.sample(), std::nullopt);
    const std::optional<CPUUsage> usage = sampler.sample();
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->processorSeconds.size(), 16u);
    const auto hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // cpu0 291669 2973 50290 3357127 7801 9325 5970 0 0 0
    EXPECT_EQ(usage->processorSeconds[0],
              (ProcessorSeconds{291669 / hz, 2973 / hz, 50290 / hz, 3357127 / hz, 7801 / hz,
                                9325 / hz, 5970 / hz, 0}));
}

}  // namespace
}  // namespace orrelin
