// /proc/pressure/<resource>: the parser on the kernel's lines and on missing, repeated and
// garbled ones, and the reader over a fixture machine and a root without the files.
#include "OrrelinPlatform/Linux/ProcPressure.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "OrrelinPlatform/Linux/PressureStall.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

// Tries parsePressure on literal text, then LinuxPressureStall on directories. The some and full
// lines stand or fall separately: several rows pair a damaged some line with an intact full line
// and expect the full line to survive. The result as a whole is nullopt when neither line can be
// read. The reader test takes one object per root and asks it for one resource at a time, and a
// root without the files shows up as nullopt from read.
TEST(ProcPressureTests, ParsesEachLineAloneAndLeavesOutWhatCannotBeRead) {
    // The values follow the line: avg10, avg60, avg300, total. The averages are percentages, the
    // total a whole number.
    const StallLine some{0.12, 1.5, 100, 123456};
    const StallLine full{0, 0, 0, 0};
    const std::string_view fullLine = "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<StallLines> lines;
    };
    // The format is held to strictly: fields in fixed order, none extra, and two decimals, so 0.1
    // is refused where 0.12 passes. A share may reach 100.00 but not 100.01, and a total of 2^64
    // no longer fits. Of two good some lines the first wins, so 9.00 never replaces 0.12. A lone
    // damaged line gives nullopt, not a StallLines with both halves empty.
    const Row rows[] = {
        {"both lines",
         "some avg10=0.12 avg60=1.50 avg300=100.00 total=123456\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         StallLines{some, full}},
        {"the CPU before 5.13: no full line",
         "some avg10=0.12 avg60=1.50 avg300=100.00 total=123456\n", StallLines{some, std::nullopt}},
        {"without a final newline", "some avg10=0.12 avg60=1.50 avg300=100.00 total=123456",
         StallLines{some, std::nullopt}},
        {"a missing some line", fullLine, StallLines{std::nullopt, full}},
        {"garbage numbers in one line",
         "some avg10=0.1x avg60=1.50 avg300=100.00 total=123456\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         StallLines{std::nullopt, full}},
        {"a share above 100 percent",
         "some avg10=100.01 avg60=1.50 avg300=1.00 total=1\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         StallLines{std::nullopt, full}},
        {"a negative total",
         "some avg10=0.12 avg60=1.50 avg300=100.00 total=-1\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         StallLines{std::nullopt, full}},
        {"fields out of order",
         "some avg60=1.50 avg10=0.12 avg300=100.00 total=123456\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         StallLines{std::nullopt, full}},
        {"a field too many",
         "some avg10=0.12 avg60=1.50 avg300=100.00 total=123456 extra=1\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         StallLines{std::nullopt, full}},
        {"a repeated line: the first counts",
         "some avg10=0.12 avg60=1.50 avg300=100.00 total=123456\n"
         "some avg10=9.00 avg60=9.00 avg300=9.00 total=9\n",
         StallLines{some, std::nullopt}},
        {"one decimal only", "some avg10=0.1 avg60=1.50 avg300=100.00 total=1\n", std::nullopt},
        {"an unknown kind", "most avg10=0.12 avg60=1.50 avg300=100.00 total=123456\n",
         std::nullopt},
        {"a total beyond 64 bits",
         "some avg10=0.12 avg60=1.50 avg300=100.00 total=18446744073709551616\n", std::nullopt},
        {"nothing", "", std::nullopt},
        {"garbage", "pressure: high\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::parsePressure(row.text), row.lines);
    }
}

TEST(ProcPressureTests, ReadsEachResourceOfTheRoot) {
    LinuxPressureStall stalls(fs::path(ORRELIN_FIXTURES_DIR) / "machine-monitor");
    const auto memory = stalls.read(StallResource::memory);
    ASSERT_TRUE(memory.has_value());
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(memory->some, (StallLine{2.5, 6.25, 2, 96000000}));
    EXPECT_EQ(memory->full, (StallLine{1, 2, 0.75, 31000000}));
    EXPECT_EQ(stalls.read(StallResource::cpu)->some, (StallLine{1.25, 0.5, 0.1, 4200000}));
    EXPECT_EQ(stalls.read(StallResource::io)->full, (StallLine{0.1, 0.05, 0.02, 2500000}));

    // Constructing the reader over a folder that does not exist is allowed; the failure comes from
    // read, and for all three resources.
    LinuxPressureStall nowhere(fs::path(ORRELIN_FIXTURES_DIR) / "no-such-root");
    for (const StallResource resource :
         {StallResource::cpu, StallResource::memory, StallResource::io}) {
        EXPECT_FALSE(nowhere.read(resource).has_value());
    }
}

}  // namespace
}  // namespace orrelin::platform
