// Linux only: the sampler on the Linux translator, reading a fixture machine's /proc/stat.
#include "OrrelinCore/Samplers/CPUSampler.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/Allocations/AllocationCounter.hpp"

namespace orrelin {
namespace {

// A steady-state sample reads the kept /proc/stat descriptor into its kept buffer and parses it
// into the kept tick lists: the result's list is the only allocation.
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
    EXPECT_EQ(used, 1);
}

}  // namespace
}  // namespace orrelin
