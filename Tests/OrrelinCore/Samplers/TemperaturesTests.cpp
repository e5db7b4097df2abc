// Temperatures: the order the constructor establishes and the per-group summaries.
#include "OrrelinCore/Samplers/Temperatures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace orrelin {
namespace {

using enum SensorGroup;
using Readings = std::vector<TemperatureReading>;

// Each row compares the complete stored list in order, so a missing, extra or misplaced reading
// fails it.
TEST(TemperaturesTests, ConstructorSortsByGroupThenKeyByteWise) {
    struct Row {
        const char* label;
        Readings given;
        Readings stored;
    };
    // The Celsius values tell apart readings whose keys match or nearly match. In the unsigned row
    // the byte 0xC3 is 195 and sorts after 'z', which is 122; read as a signed char it would be
    // -61 and come first. In the row with equal group and key, 50 stays ahead of 40 because it was
    // given first, which also shows that the value takes no part in the order.
    const Row rows[] = {
        {"group, then key",
         {{"TG0D", gpu, 50}, {"TC1C", cpu, 40}, {"TC0P", cpu, 45}},
         {{"TC0P", cpu, 45}, {"TC1C", cpu, 40}, {"TG0D", gpu, 50}}},
        {"upper case before lower case",
         {{"TC0p", cpu, 1}, {"TC0P", cpu, 2}},
         {{"TC0P", cpu, 2}, {"TC0p", cpu, 1}}},
        {"digits before letters",
         {{"TCa0", cpu, 1}, {"TCA0", cpu, 2}, {"TC0a", cpu, 3}},
         {{"TC0a", cpu, 3}, {"TCA0", cpu, 2}, {"TCa0", cpu, 1}}},
        {"a prefix comes first",
         {{"TC0PX", cpu, 1}, {"TC0P", cpu, 2}},
         {{"TC0P", cpu, 2}, {"TC0PX", cpu, 1}}},
        {"bytes compare unsigned",
         {{"TC\xC3\xA9", cpu, 1}, {"TCz0", cpu, 2}},
         {{"TCz0", cpu, 2}, {"TC\xC3\xA9", cpu, 1}}},
        {"group decides before key",
         {{"TA0P", memory, 1}, {"TZ0P", cpu, 2}},
         {{"TZ0P", cpu, 2}, {"TA0P", memory, 1}}},
        {"equal group and key keep their order",
         {{"TC0P", cpu, 50}, {"TA0P", airflow, 1}, {"TC0P", cpu, 40}},
         {{"TC0P", cpu, 50}, {"TC0P", cpu, 40}, {"TA0P", airflow, 1}}},
        {"empty", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Temperatures(row.given).readings, row.stored);
    }
}

TEST(TemperaturesTests, SortIsStableForLongLists) {
    // Long enough that an unstable sort would reorder equal readings; the value records the
    // input position.
    const char* keys[] = {"TC0P", "TC1C", "TA0P"};
    const SensorGroup groups[] = {cpu, gpu, airflow};
    Readings given;
    for (int i = 0; i < 200; ++i) {
        // Since 7 % 3 is 1 and 5 % 3 is 2, i = 0, 1, 2 give TC0P/cpu, TC1C/airflow and TA0P/gpu,
        // and then the cycle repeats. Only these three pairs occur, each 66 or 67 times, which
        // makes long runs of equal group and key.
        given.push_back({keys[(i * 7) % 3], groups[(i * 5) % 3], static_cast<double>(i)});
    }
    const Readings stored = Temperatures(given).readings;
    // The loop below only compares neighbours, so a constructor that dropped readings could pass
    // without this check.
    ASSERT_EQ(stored.size(), given.size());
    for (std::size_t i = 1; i < stored.size(); ++i) {
        const TemperatureReading& a = stored[i - 1];
        const TemperatureReading& b = stored[i];
        // Within one group and key the value must rise strictly. It is the input index, so finding
        // 6 before 3 would mean that equal readings were swapped.
        ASSERT_TRUE(a.group < b.group || (a.group == b.group && a.key < b.key) ||
                    (a.group == b.group && a.key == b.key && a.celsius < b.celsius))
            << "at " << i;
    }
}

TEST(TemperaturesTests, AssignedReadingsKeepTheirOrder) {
    const Readings unsorted{{"TG0D", gpu, 50}, {"TC0P", cpu, 45}};
    Temperatures temperatures;
    // Assigning the field bypasses the constructor, so no sort runs.
    temperatures.readings = unsorted;
    EXPECT_EQ(temperatures.readings, unsorted);
    EXPECT_NE(Temperatures(temperatures.readings), temperatures);  // order is part of equality
    EXPECT_EQ(Temperatures(temperatures.readings).readings.front().key, "TC0P");
}

TEST(TemperaturesTests, SummariesPerGroup) {
    const Temperatures empty;
    EXPECT_EQ(empty.cpu(), std::nullopt);
    EXPECT_EQ(empty.gpu(), std::nullopt);
    EXPECT_TRUE(empty.groups().empty());
    for (SensorGroup group : allSensorGroups) {
        EXPECT_EQ(empty.count(group), 0);
        // An absent group has no maximum rather than 0, which could be a real temperature.
        EXPECT_EQ(empty.maximum(group), std::nullopt);
    }

    const Temperatures sample({{"TC0P", cpu, 45.0},
                               {"TC1C", cpu, 61.5},
                               {"TC2C", cpu, 61.5},
                               {"TA0P", airflow, 30.0},
                               {"TG0D", gpu, -5.0},
                               {"TG1D", gpu, -10.0},
                               {"Ta0P", airflow, 31.0}});
    EXPECT_EQ(sample.cpu(), 61.5);
    EXPECT_EQ(sample.count(cpu), 3);
    EXPECT_EQ(sample.gpu(), -5.0);  // the running maximum starts at the first reading, not at 0
    EXPECT_EQ(sample.maximum(airflow), 31.0);
    EXPECT_EQ(sample.maximum(memory), std::nullopt);
    // Each group with a reading appears once, however many readings it has; memory has none and is
    // left out.
    EXPECT_EQ(sample.groups(), (std::vector<SensorGroup>{cpu, gpu, airflow}));

    // Groups follow group order whatever the order of the stored list.
    Temperatures assigned;
    // airflow stands on both sides of cpu, so groups() cannot just merge neighbouring readings of
    // an ordered list.
    assigned.readings = {{"TA0P", airflow, 30}, {"TC0P", cpu, 40}, {"TA1P", airflow, 31}};
    EXPECT_EQ(assigned.groups(), (std::vector<SensorGroup>{cpu, airflow}));
}

TEST(TemperaturesTests, ReadingsCompareFieldByField) {
    const TemperatureReading reading{"TC0P", cpu, 45.0};
    EXPECT_EQ(reading, (TemperatureReading{"TC0P", cpu, 45.0}));
    EXPECT_NE(reading, (TemperatureReading{"TC0P", gpu, 45.0}));
    EXPECT_NE(reading, (TemperatureReading{"TC0P", cpu, 45.5}));
    EXPECT_EQ(reading.id(), "TC0P");
    const TemperatureReading nan{"TC0P", cpu, std::numeric_limits<double>::quiet_NaN()};
    // NaN is unequal to itself, so a reading that holds one differs even from the same object.
    EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace orrelin
