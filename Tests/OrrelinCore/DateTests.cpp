#include "OrrelinCore/Date.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Support/Dates.hpp"

namespace orrelin {
namespace {

using namespace std::chrono;

using testing::at;

TEST(DateTests, WritesWholeSecondsInUTC) {
    struct Row {
        Date date;
        std::optional<std::string> text;
    };
    const Row rows[] = {
        {at(2025, 3, 1, 9, 30, 5, 734000), "2025-03-01T09:30:05Z"},
        {at(2025, 3, 1, 9, 30, 5, 999999), "2025-03-01T09:30:05Z"},
        {at(1969, 12, 31, 23, 59, 59, 500000), "1969-12-31T23:59:59Z"},  // floors, not truncates
        {distantPast, "0001-01-01T00:00:00Z"},
        {at(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
        {at(10000, 1, 1, 0, 0, 0), std::nullopt},
        {at(-1, 12, 31, 0, 0, 0), std::nullopt},
        // Far beyond the years a calendar year can hold (±32767), where a year would wrap to
        // one that four digits can write ("1725-09-21T21:16:39Z" for the first row).
        {Date{microseconds{-2075824982600962000}}, std::nullopt},
        {Date{microseconds{2075824982600962000}}, std::nullopt},
        {Date{microseconds::min()}, std::nullopt},
        {Date{microseconds::max()}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.value_or("(none)"));
        EXPECT_EQ(rfc3339(row.date), row.text);
    }
}

TEST(DateTests, ReadsInternetDateTimes) {
    struct Row {
        const char* text;
        std::optional<Date> date;
    };
    const Row rows[] = {
        {"2025-03-01T09:30:05Z", at(2025, 3, 1, 9, 30, 5)},
        {"2025-03-01T09:30:05.25Z", at(2025, 3, 1, 9, 30, 5, 250000)},
        {"2025-03-01T09:30:05.1234567Z", at(2025, 3, 1, 9, 30, 5, 123456)},
        {"2025-03-01T10:30:05+01:00", at(2025, 3, 1, 9, 30, 5)},
        {"2025-03-01T00:30:05-09:30", at(2025, 3, 1, 10, 0, 5)},
        {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
        {"0001-01-01T00:00:00Z", distantPast},
        // An offset may carry the instant across the edge of the four-digit years, where the
        // writer cannot follow: such a date is refused, the edge itself is not.
        {"0000-01-01T01:00:00+01:00", at(0, 1, 1, 0, 0, 0)},
        {"0000-01-01T00:59:59+01:00", std::nullopt},
        {"0000-01-01T00:00:00+00:01", std::nullopt},
        {"9999-12-31T22:59:59-01:00", at(9999, 12, 31, 23, 59, 59)},
        {"9999-12-31T23:00:00-01:00", std::nullopt},
        {"9999-12-31T23:59:59.999999-00:01", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},  // not a leap year
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T23:59:60Z", std::nullopt},
        {"2025-03-01T09:30:05", std::nullopt},   // no zone
        {"2025-03-01 09:30:05Z", std::nullopt},  // no T
        {"2025-3-01T09:30:05Z", std::nullopt},
        {"2025-03-01T09:30:05.Z", std::nullopt},
        {"2025-03-01T09:30:05Z ", std::nullopt},
        {"2025-03-01T09:30:05+0100", std::nullopt},
        {"+2025-03-01T09:30:05Z", std::nullopt},
        {"", std::nullopt},
        {"2025", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseRFC3339(row.text), row.date);
    }
}

TEST(DateTests, EveryDateReadWritesBackToTheSameWholeSecond) {
    // Whatever the reader accepts, the writer can write: across the offsets that reach past
    // either end of the four-digit years, a read date is either refused or writes back to a text
    // that reads as the same whole second.
    for (const char* local : {"0000-01-01T00:00:00", "0000-01-01T23:59:59", "9999-12-31T00:00:00",
                              "9999-12-31T23:59:59", "2025-06-15T12:00:00"}) {
        for (int offsetMinutes = -23 * 60 - 59; offsetMinutes <= 23 * 60 + 59; offsetMinutes += 7) {
            char text[40];
            const int magnitude = std::abs(offsetMinutes);
            std::snprintf(text, sizeof text, "%s%c%02d:%02d", local, offsetMinutes < 0 ? '-' : '+',
                          magnitude / 60, magnitude % 60);
            SCOPED_TRACE(text);
            const auto date = parseRFC3339(text);
            if (!date) {
                continue;
            }
            const auto written = rfc3339(*date);
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(parseRFC3339(*written), floor<seconds>(*date));
        }
    }
}

TEST(DateTests, WrittenDatesReadBackToTheWholeSecond) {
    const Date date = at(2026, 12, 16, 16, 11, 45, 987654);
    const auto text = rfc3339(date);
    ASSERT_TRUE(text);
    EXPECT_EQ(parseRFC3339(*text), floor<seconds>(date));
    EXPECT_DOUBLE_EQ(secondsBetween(at(2026, 1, 1, 0, 0, 15), at(2026, 1, 1, 0, 0, 0)), -15.0);
}

}  // namespace
}  // namespace orrelin
