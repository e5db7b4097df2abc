// /proc/loadavg: the load average parser on good and garbled lines, and the reader over a
// fixture machine and this machine's own file.
#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinPlatform/Linux/LoadAverages.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

// Checks the two parsers of a load average line and the reader built on the file. parseLoadavg
// fills three doubles and returns 3, or returns -1; parseLoadavgTasks takes the pair of thread
// counts from the fourth field. Exactness is tested by a round trip: a token is parsed, shortest
// prints the double, and kernelText trims the token to the same form, so that equal texts mean no
// digit was lost.
const fs::path kMachine = fs::path(ORRELIN_FIXTURES_DIR) / "machine-disks";

// It is all or nothing: two good numbers give -1, not 2. Signs, "nan", "inf" and a point without
// digits after it are refused as well.
TEST(ProcLoadavgTests, ParsesTheThreeAverages) {
    struct Row {
        const char* name;
        std::string_view text;
        int count;
        std::array<double, 3> averages;
    };
    const Row rows[] = {
        {"a line", "0.52 1.07 12.35 2/411 88123\n", 3, {0.52, 1.07, 12.35}},
        {"whole numbers", "3 2 1", 3, {3, 2, 1}},
        {"a busy machine", "1234.50 999.99 100.00 1/2 3\n", 3, {1234.5, 999.99, 100}},
        {"two numbers", "0.52 1.07\n", -1, {}},
        {"garbage", "load: high\n", -1, {}},
        {"a sign", "-0.52 1.07 12.35 2/411 1\n", -1, {}},
        {"a point without digits", "0. 1.07 12.35\n", -1, {}},
        {"a number too long to be exact", "12345678901234567 1 1\n", -1, {}},
        {"not a number", "nan inf 1\n", -1, {}},
        {"nothing", "", -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects -7, so an average that the parser reports but does not fill in fails the
        // comparison.
        std::array<double, 3> averages{-7, -7, -7};
        EXPECT_EQ(detail::parseLoadavg(row.text, averages), row.count);
        // After -1 the contents of the array are left unchecked: callers must go by the count.
        if (row.count == 3) {
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_DOUBLE_EQ(averages[i], row.averages[i]);
            }
        }
    }
}

// Both counts and the slash between them are needed. If one is missing or is no number, as in
// "2/many", the result is std::nullopt and not half a pair.
TEST(ProcLoadavgTests, ReadsTheRunningAndAllThreads) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<detail::LoadavgTasks> threads;
    };
    const Row rows[] = {
        {"a line", "0.52 1.07 12.35 2/411 88123\n", detail::LoadavgTasks{2, 411}},
        {"no newline", "0.52 1.07 12.35 12/40000 1", detail::LoadavgTasks{12, 40000}},
        {"no fourth field", "0.52 1.07 12.35\n", std::nullopt},
        {"no slash", "0.52 1.07 12.35 411 88123\n", std::nullopt},
        {"no running count", "0.52 1.07 12.35 /411 88123\n", std::nullopt},
        {"garbage", "0.52 1.07 12.35 2/many 1\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::parseLoadavgTasks(row.text), row.threads);
    }
}

// The kernel's text, without the zeros that end its fraction: what the shortest form that reads
// back to the parsed double gives when the parse is exact.
std::string kernelText(std::string_view token) {
    std::string text(token);
    // Without a point the zeros belong to the number: "100" must not shrink to "1".
    if (text.find('.') != std::string::npos) {
        // Stops at the point at the latest, so the text cannot run empty: "12.50" becomes "12.5",
        // and "0.00" becomes "0." and then "0".
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

// std::to_chars without a format or precision writes the fewest digits that read back to the same
// double. A value parsed one step off would show its long tail here. The "?" for an error equals
// no number's text.
std::string shortest(double value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : "?";
}

// Each average printed back in its shortest form is the text the kernel wrote: 3.72 is read as
// the double nearest to 3.72, never as 3 + 0.72 rounded twice (3.7199999999999998).
TEST(ProcLoadavgTests, AveragesPrintBackAsTheKernelWroteThem) {
    const std::string_view lines[] = {
        "3.72 3.70 3.65 2/411 88123\n",
        "0.01 0.10 0.29 1/98 7\n",
        "12.35 99.99 1000.57 5/1000 1\n",
        "0.00 0.00 0.00 1/1 1\n",
        "1234.56 4096.01 65535.99 9/99999 4194304\n",
        "0.07 0.7 7.0 1/2 3\n",
    };
    for (const std::string_view line : lines) {
        SCOPED_TRACE(std::string(line));
        std::array<double, 3> averages{};
        // Has to stop here on failure, or the loop below would compare averages that were not
        // filled in.
        ASSERT_EQ(detail::parseLoadavg(line, averages), 3);
        std::string_view rest = line;
        for (const double average : averages) {
            const std::string_view token = rest.substr(0, rest.find(' '));
            // Drops the token and the space after it, keeping the text in step with the averages.
            // This relies on each line having something after its third number.
            rest.remove_prefix(token.size() + 1);
            EXPECT_EQ(shortest(average), kernelText(token));
        }
    }
    // Every two-decimal value the kernel writes below 1000, the way it writes them.
    for (int hundredths = 0; hundredths < 100'000; ++hundredths) {
        std::array<char, 32> text{};
        // The two-digit padding matters: 307 has to become "3.07", not "3.7". The zeros behind it
        // only complete the line.
        std::snprintf(text.data(), text.size(), "%d.%02d 0 0", hundredths / 100, hundredths % 100);
        std::array<double, 3> averages{};
        ASSERT_EQ(detail::parseLoadavg(text.data(), averages), 3);
        const std::string_view token(text.data(), std::string_view(text.data()).find(' '));
        // An ASSERT, so that a broken parser stops at the first wrong value and does not report up
        // to 100,000 of them.
        ASSERT_EQ(shortest(averages[0]), kernelText(token)) << token;
    }
}

// The fixture has a known value to compare with. The running machine's load changes, so there it
// is only required that three averages are read and none is negative. A root without the file
// gives -1.
TEST(ProcLoadavgTests, ReaderReadsTheRootsFile) {
    LinuxLoadAverages fixture(kMachine);
    std::array<double, 3> averages{};
    ASSERT_EQ(fixture.read(averages), 3);
    EXPECT_DOUBLE_EQ(averages[2], 12.35);
    LinuxLoadAverages nowhere(kMachine / "no-such-root");
    EXPECT_EQ(nowhere.read(averages), -1);
    LinuxLoadAverages machine;
    ASSERT_EQ(machine.read(averages), 3);
    EXPECT_TRUE(std::ranges::all_of(averages, [](double value) { return value >= 0; }));
}

}  // namespace
}  // namespace orrelin::platform
