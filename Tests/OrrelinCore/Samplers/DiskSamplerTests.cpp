#include "OrrelinCore/Samplers/DiskSampler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orrelin {
namespace {

TEST(VolumeUsageTests, UsedNeverWrapsAndItsFractionStaysWithinZeroToOne) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        std::uint64_t total;
        std::uint64_t available;
        std::uint64_t used;
        double fraction;
    };
    const Row rows[] = {
        {200, 50, 150, 0.75}, {200, 0, 200, 1},  // nothing available: full
        {200, 200, 0, 0},     {100, 150, 0, 0},  // reports more available than total
        {0, 0, 0, 0},         {0, 50, 0, 0},    {kMax, 0, kMax, 1},
        {kMax, kMax, 0, 0},   {1, kMax, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.available << " available of " << row.total);
        const VolumeUsage volume{"Data", "/Volumes/Data", row.total, row.available};
        EXPECT_EQ(volume.used(), row.used);
        EXPECT_EQ(volume.usedFraction(), row.fraction);
        EXPECT_EQ(volume.id(), "/Volumes/Data");
    }
}

}  // namespace
}  // namespace orrelin
