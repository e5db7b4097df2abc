// Every table runs twice: under the "C" locale and under one whose decimal point is a comma in
// both the C library and the C++ global locale, where printf or iostreams would write "1,5 KB".
#include "OrrelinCore/Formatting.hpp"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace orrelin::Formatting {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The first double beyond the range of a signed 64-bit integer. Doubles just below it lie 1024
// apart, so twoToThe63 - 1024 is the largest that still converts; the rows below use the pair to
// pin both sides of that edge.
constexpr double twoToThe63 = 9223372036854775808.0;

// Spelled out as bytes rather than taken from the header, so a wrong constant shows.
std::string figureSpaces(int count) {
    // A count of zero or less gives an empty text.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\xE2\x80\x87";
    }
    return text;
}
const std::string dash = "\xE2\x80\x93";  // U+2013, the placeholder for a number without text

// The grouping "\3" is a character of value 3, not the digit '3': groups of three. With the point
// as separator, a number streamed without care changes even when it is whole, 1000 becoming
// "1.000".
class CommaDecimalPoint : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// The parameter chooses the locale: false keeps "C", true sets the comma. Both locales belong to
// the whole process, so a test that left them changed would alter the ones run after it.
class FormattingTests : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) {
            return;
        }
        // A missing locale fails the test rather than skipping it: a fatal failure here keeps the
        // test body from running, while TearDown still does.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is not installed";
        // The locale takes ownership of the facet and deletes it, so nothing here has to. It is
        // set apart from setlocale because iostreams take their punctuation from the C++ locale
        // and printf from the C library's.
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
        // The locale really is in force where printf and iostreams would see it.
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        ASSERT_STREQ(printed, "1,5");
        // A stream copies the global locale when it is constructed, so it has to be made after the
        // change above.
        std::ostringstream streamed;
        streamed << 1234.5;
        ASSERT_EQ(streamed.str(), "1.234,5");
    }

    void TearDown() override {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
};

INSTANTIATE_TEST_SUITE_P(Locales, FormattingTests, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "CommaDecimalPoint" : "C";
                         });

struct DoubleRow {
    double value;
    std::string text;
};

TEST_P(FormattingTests, Percent) {
    struct Row {
        double fraction;
        int minimumDigits;
        std::string text;
    };
    // Padding counts the digits without the percent sign: 0.05 with three digits is "5" behind two
    // figure spaces. Fractions are held to 0 through 1, infinities included, so 1.7 reads "100%".
    const Row rows[] = {
        {0.5, 0, "50%"},
        {0.5, 3, figureSpaces(1) + "50%"},
        {0.05, 3, figureSpaces(2) + "5%"},
        {0, 3, figureSpaces(2) + "0%"},
        {1.0, 3, "100%"},
        {1.7, 0, "100%"},
        {-0.2, 0, "0%"},
        {0.004, 0, "0%"},
        {0.005, 0, "1%"},
        {0.125, 0, "13%"},  // an exact half rounds away from zero, not to even
        {0.5, -1, "50%"},
        {inf, 0, "100%"},
        {-inf, 2, figureSpaces(1) + "0%"},
        {nan, 3, figureSpaces(2) + dash + "%"},  // the placeholder takes one digit's place
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.fraction << " with " << row.minimumDigits);
        EXPECT_EQ(percent(row.fraction, row.minimumDigits), row.text);
    }
}

TEST_P(FormattingTests, Bytes) {
    struct Row {
        std::uint64_t count;
        bool binary;
        std::string text;
    };
    // The count decides the unit and the decimal before it is rounded: 99950 is 99.95 KB, still
    // given a decimal, and so reads "100.0 KB", while 123.46 MB has none. PB is the last unit, so
    // the largest count, just under 2^64, divided by 2^50 reads 16384.
    const Row rows[] = {
        {0, false, "0 B"},
        {999, false, "999 B"},
        {1000, false, "1.0 KB"},
        {1000, true, "1000 B"},
        {1023, true, "1023 B"},
        {1024, true, "1.0 KB"},
        {1280, true, "1.2 KB"},  // 1.25 exactly: "%.1f" rounds the tie to even
        {1536, true, "1.5 KB"},
        {1048575, true, "1024 KB"},  // the unit is chosen before rounding
        {99950, false, "100.0 KB"},
        {123456789, false, "123 MB"},
        {1000000000000000000, false, "1000 PB"},
        {std::numeric_limits<std::uint64_t>::max(), true, "16384 PB"},
        {std::numeric_limits<std::uint64_t>::max(), false, "18447 PB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.count << (row.binary ? " binary" : " decimal"));
        EXPECT_EQ(bytes(row.count, row.binary), row.text);
    }
}

TEST_P(FormattingTests, Rate) {
    // 999.6 is still below 1000, so it stays in B and rounds to "1000 B/s". 1e300 remains far too
    // large for an integer even in PB: the number gives way to the dash, but the unit stays.
    const DoubleRow rows[] = {
        {-5, "0 B/s"},           {0, "0 B/s"},
        {999.4, "999 B/s"},      {999.6, "1000 B/s"},
        {1150, "1.1 KB/s"},  // 1.15 is stored as 1.1499999999999999...
        {1500, "1.5 KB/s"},      {150000, "150 KB/s"},
        {2500000, "2.5 MB/s"},   {1e30, "1000000000000000 PB/s"},
        {1e300, dash + " PB/s"}, {inf, dash + " PB/s"},
        {-inf, "0 B/s"},         {nan, dash + " B/s"},
    };
    for (const DoubleRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(rate(row.value), row.text);
    }
}

TEST_P(FormattingTests, CompactRate) {
    // K is the smallest unit. 999.4 gives "0K" although it is nearly 1K; 999.5, which rounds to
    // 1000, gives "1K", and the decimal appears only from 1000 itself.
    const DoubleRow rows[] = {
        {0, "0K"},         {-5, "0K"},        {499, "0K"},       {999.4, "0K"},
        {999.5, "1K"},     {1000, "1.0K"},    {1500, "1.5K"},    {99960, "100.0K"},
        {150000, "150K"},  {999999, "1000K"}, {2500000, "2.5M"}, {1e300, dash + "P"},
        {inf, dash + "P"}, {-inf, "0K"},      {nan, dash + "K"},
    };
    for (const DoubleRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(compactRate(row.value), row.text);
    }
}

TEST_P(FormattingTests, Duration) {
    // Seconds are dropped, never rounded up. 200000 is two days (172800), seven hours (25200) and
    // 2000 seconds, which is 33 minutes with 20 seconds left over.
    const DoubleRow rows[] = {
        {0, "0m"},
        {59, "0m"},
        {-10, "0m"},
        {59.9, "0m"},
        {3599, "59m"},
        {3600, "1h 0m"},
        {86399, "23h 59m"},
        {86400, "1d 0h 0m"},
        {90061, "1d 1h 1m"},
        {200000, "2d 7h 33m"},
        {twoToThe63 - 1024, "106751991167300d 15h 13m"},  // the largest double below 2^63
        {twoToThe63, dash},
        {inf, dash},
        {-inf, "0m"},
        {nan, dash},
    };
    for (const DoubleRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(duration(row.value), row.text);
    }
}

TEST_P(FormattingTests, ShortDuration) {
    // At most the two largest units are kept and the rest is cut: 200000 loses its 33 minutes.
    const DoubleRow rows[] = {
        {-10, "0m"},        {59.9, "0m"},     {3599, "59m"},    {3600, "1h 0m"},
        {86399, "23h 59m"}, {86400, "1d 0h"}, {90061, "1d 1h"}, {200000, "2d 7h"},
        {twoToThe63, dash}, {inf, dash},      {nan, dash},
    };
    for (const DoubleRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(shortDuration(row.value), row.text);
    }
}

TEST_P(FormattingTests, Celsius) {
    // Negative values are kept here, so minus infinity gets the dash instead of a zero. -2^63 fits
    // a signed 64-bit integer exactly and is written out; +2^63 does not.
    const DoubleRow rows[] = {
        {45.4, "45°C"},
        {45.5, "46°C"},
        {-0.5, "-1°C"},
        {-0.4, "0°C"},                 // not "-0°C"
        {0.49999999999999994, "0°C"},  // floor(x + 0.5) would give 1
        {-2.5, "-3°C"},
        {twoToThe63 - 1024, "9223372036854774784°C"},
        {-twoToThe63, "-9223372036854775808°C"},
        {twoToThe63, dash + "°C"},
        {inf, dash + "°C"},
        {-inf, dash + "°C"},
        {nan, dash + "°C"},
    };
    for (const DoubleRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(celsius(row.value), row.text);
    }
}

TEST_P(FormattingTests, RPM) {
    // Halves round up, and anything negative reads as 0, minus infinity included.
    const DoubleRow rows[] = {
        {1199.4, "1199 RPM"}, {1199.5, "1200 RPM"}, {0.5, "1 RPM"},       {-3, "0 RPM"},
        {inf, dash + " RPM"}, {-inf, "0 RPM"},      {nan, dash + " RPM"},
    };
    for (const DoubleRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(rpm(row.value), row.text);
    }
}

TEST_P(FormattingTests, ClockDuration) {
    struct Row {
        std::int64_t minutes;
        std::string text;
    };
    // Hours are not limited to a day or to two digits; minutes always take two: 125 is 2 * 60 + 5,
    // "2:05". The largest value leaves a remainder of 7, which arithmetic in double would lose.
    const Row rows[] = {
        {0, "0:00"},
        {59, "0:59"},
        {60, "1:00"},
        {125, "2:05"},
        {1439, "23:59"},
        {6000, "100:00"},
        {-5, "0:00"},
        {std::numeric_limits<std::int64_t>::max(), "153722867280912930:07"},
        {std::numeric_limits<std::int64_t>::min(), "0:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(clockDuration(row.minutes), row.text);
    }
}

}  // namespace
}  // namespace orrelin::Formatting
