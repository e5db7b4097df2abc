#include "OrrelinCore/Samplers/MemorySampler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orrelin {
namespace {

TEST(MemoryUsageTests, UsedFractionGuardsAZeroTotal) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        std::uint64_t total;
        std::uint64_t used;
        double fraction;
    };
    const Row rows[] = {
        {0, 0, 0}, {0, 4096, 0}, {8600, 4300, 0.5}, {4300, 4300, 1}, {kMax, kMax, 1}, {kMax, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "used " << row.used << " of " << row.total);
        MemoryUsage memory;
        memory.total = row.total;
        memory.used = row.used;
        EXPECT_EQ(memory.usedFraction(), row.fraction);
    }
}

}  // namespace
}  // namespace orrelin
