// /proc/loadavg: the load average parser on good and garbled lines, and the reader over a
// fixture machine and this machine's own file.
#include "OrrelinPlatform/Linux/ProcLoadavg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "OrrelinPlatform/Linux/LoadAverages.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

const fs::path kMachine = fs::path(ORRELIN_FIXTURES_DIR) / "machine-disks";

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
        std::array<double, 3> averages{-7, -7, -7};
        EXPECT_EQ(detail::parseLoadavg(row.text, averages), row.count);
        if (row.count == 3) {
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_DOUBLE_EQ(averages[i], row.averages[i]);
            }
        }
    }
}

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
