// FanReading's name and fraction, and the order and fastest fan of Fans.
#include "OrrelinCore/Samplers/Fans.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace orrelin {
namespace {

constexpr std::optional<double> none = std::nullopt;

// The name adds one to the index, so index 9 reads "Fan 10", while id() stays the zero-based
// index.
TEST(FansTests, NameCountsFromOne) {
    struct Row {
        std::int64_t index;
        const char* name;
    };
    const Row rows[] = {{0, "Fan 1"}, {3, "Fan 4"}, {9, "Fan 10"}, {99, "Fan 100"}};
    for (const Row& row : rows) {
        const FanReading reading{row.index, 1000, none, none};
        EXPECT_EQ(reading.name(), row.name);
        EXPECT_EQ(reading.id(), row.index);
    }
}

// The fraction is (rpm - minimum) / (maximum - minimum), so 300 between 200 and 600 gives 100 /
// 400 = 0.25. A speed of 150 would give -0.125 and 650 would give 1.125; these are clamped to 0
// and 1. Without both limits, or without a maximum above the minimum, there is no fraction.
TEST(FansTests, FractionBetweenRatedLimitsClamped) {
    struct Row {
        std::optional<double> minimum;
        std::optional<double> maximum;
        double rpm;
        std::optional<double> fraction;
    };
    // Every ordered comparison with NaN is false, so a test for maximum <= minimum would let it
    // through, whereas requiring maximum > minimum rejects it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {200, 600, 400, 0.5},   {200, 600, 300, 0.25},  {200, 600, 150, 0.0},
        {200, 600, 650, 1.0},   {200, 600, 200, 0.0},   {200, 600, 600, 1.0},
        {none, 600, 400, none}, {200, none, 400, none}, {none, none, 400, none},
        {500, 500, 500, none},  // no range
        {600, 200, 400, none},  // minimum above maximum
        {nan, 600, 400, none},  // not comparable
    };
    for (const Row& row : rows) {
        // The -1 only marks an absent limit in the failure message; the reading below receives the
        // optional itself.
        SCOPED_TRACE(::testing::Message() << row.minimum.value_or(-1) << ".."
                                          << row.maximum.value_or(-1) << " @ " << row.rpm);
        // The extra parentheses keep the commas inside the braces from being taken as macro
        // argument separators.
        EXPECT_EQ((FanReading{0, row.rpm, row.minimum, row.maximum}.fraction()), row.fraction);
    }
}

TEST(FansTests, ConstructorOrdersByIndexStably) {
    struct Row {
        const char* label;
        std::vector<FanReading> given;
        std::vector<FanReading> stored;
    };
    const Row rows[] = {
        {"2, 0, 1",
         {{2, 300, none, none}, {0, 100, none, none}, {1, 200, none, none}},
         {{0, 100, none, none}, {1, 200, none, none}, {2, 300, none, none}}},
        {"equal indices keep their order",
         {{1, 100, none, none}, {0, 50, none, none}, {1, 200, none, none}},
         {{0, 50, none, none}, {1, 100, none, none}, {1, 200, none, none}}},
        {"empty", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Fans(row.given).readings, row.stored);
    }

    // Long enough that an unstable sort would reorder equal indices; rpm records the input
    // position.
    std::vector<FanReading> many;
    for (int i = 0; i < 200; ++i) {
        // The indices cycle through 0, 2, 4, 1, 3, so each of the five values occurs 40 times,
        // spread over the whole input.
        many.push_back({(i * 7) % 5, static_cast<double>(i), none, none});
    }
    const std::vector<FanReading> stored = Fans(many).readings;
    // Checked first, because the loop compares neighbours only and would not notice a dropped
    // reading.
    ASSERT_EQ(stored.size(), many.size());
    for (std::size_t i = 1; i < stored.size(); ++i) {
        // Neighbours must rise by index, or share an index and rise by rpm. As rpm is the input
        // position, the second case is exactly what a stable sort guarantees.
        ASSERT_TRUE(stored[i - 1].index < stored[i].index ||
                    (stored[i - 1].index == stored[i].index && stored[i - 1].rpm < stored[i].rpm))
            << "at " << i;
    }
}

TEST(FansTests, AssignedReadingsKeepTheirOrder) {
    Fans fans;
    // Assigning the field bypasses the constructor, so nothing is sorted and index 1 stays in
    // front.
    fans.readings = {{1, 900, none, none}, {0, 900, none, none}};
    EXPECT_EQ(fans.readings.front().index, 1);
    EXPECT_NE(Fans(fans.readings), fans);  // order is part of equality
}

TEST(FansTests, FastestIsTheEarliestHighestReading) {
    struct Row {
        const char* label;
        std::vector<FanReading> list;  // stored as given
        std::optional<FanReading> fastest;
    };
    const Row rows[] = {
        {"empty", {}, std::nullopt},
        {"tie goes to the earlier",
         {{0, 900, none, none}, {1, 900, 100, 200}},
         FanReading{0, 900, none, none}},
        {"whole reading of the faster",
         {{0, 900, none, none}, {1, 950, 300, 5000}},
         FanReading{1, 950, 300, 5000}},
        {"list order, not index, breaks ties",
         {{1, 900, none, none}, {0, 900, none, none}},
         FanReading{1, 900, none, none}},
        {"stopped fans", {{0, 0, none, none}, {1, 0, none, none}}, FanReading{0, 0, none, none}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Fans fans;
        // Assigned directly because the constructor would sort by index. In the row listing fan 1
        // before fan 0, sorting would make fan 0 the earlier of the tie and hide the rule being
        // tested.
        fans.readings = row.list;
        EXPECT_EQ(fans.fastest(), row.fastest);
    }
}

TEST(FansTests, ReadingsCompareAllFields) {
    const FanReading reading{0, 1200, 1000, 6000};
    EXPECT_EQ(reading, (FanReading{0, 1200, 1000, 6000}));
    EXPECT_NE(reading, (FanReading{0, 1200, 1000, none}));
    EXPECT_NE(reading, (FanReading{0, 1200, none, 6000}));
    EXPECT_NE(reading, (FanReading{1, 1200, 1000, 6000}));
    // Two absent limits count as equal, so readings of fans without rated limits can still match.
    EXPECT_EQ((FanReading{0, 1200, none, none}), (FanReading{0, 1200, none, none}));
}

}  // namespace
}  // namespace orrelin
