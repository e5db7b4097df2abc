// /proc/diskstats: the line parser on whole, short, huge and odd lines; which devices are disks
// (partitions, virtual and stacked devices left out); the reader over a fixture machine, that it
// decides once per device, and that it reads this machine's own file.
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"

#include "OrrelinPlatform/Linux/BlockStorage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;
using detail::DiskstatsLine;

const fs::path kMachine = fs::path(ORRELIN_FIXTURES_DIR) / "machine-disks";

std::vector<DiskstatsLine> parsed(std::string_view text) {
    std::vector<DiskstatsLine> lines{{1, 2, "left over", 3, 4}};
    detail::parseDiskstats(text, lines);
    return lines;
}

TEST(ProcDiskstatsTests, ParsesDeviceLines) {
    constexpr std::uint64_t kMaxSectors = UINT64_MAX / 512;
    struct Row {
        const char* name;
        std::string text;
        std::vector<DiskstatsLine> lines;
    };
    const Row rows[] = {
        {"a kernel 5.5 line with flush fields: 20 columns",
         " 259       0 nvme0n1 212847 63417 18873930 40612 476152 391046 30574408 330117 0 "
         "262032 387330 0 0 0 0 11512 16600\n",
         {{259, 0, "nvme0n1", 18873930ull * 512, 30574408ull * 512,
           DiskOperations{212847, 476152, 40612, 330117, 262032}}}},
        {"the eleven classic fields, tabs, no final newline",
         "8\t0\tsda 1 2 3 4 5 6 7 8 9 10 11",
         {{8, 0, "sda", 3 * 512, 7 * 512, DiskOperations{1, 5, 4, 8, 10}}}},
        {"operations need every column up to io_ticks",
         "8 0 sda 1 2 3 4 5 6 7 8 9\n", {{8, 0, "sda", 3 * 512, 7 * 512}}},
        {"a garbled operation column leaves the bytes",
         "8 0 sda 1 2 3 4 5 6 7 8 9 x 11\n", {{8, 0, "sda", 3 * 512, 7 * 512}}},
        {"three columns are no line", "8 0 sda\n8 16 sdb 1\n", {}},
        {"ten columns are enough", "8 16 sdb 1 2 3 4 5 6 7\n", {{8, 16, "sdb", 3 * 512, 7 * 512}}},
        {"a short line is left out, the next kept",
         "8 0 sda 1 2 3 4 5 6\n8 16 sdb 1 2 3 4 5 6 7\n",
         {{8, 16, "sdb", 3 * 512, 7 * 512}}},
        {"the largest sector counts whose bytes fit",
         "8 0 sda 0 0 " + std::to_string(kMaxSectors) + " 0 0 0 " + std::to_string(kMaxSectors),
         {{8, 0, "sda", kMaxSectors * 512, kMaxSectors * 512}}},
        {"sectors whose bytes pass 2^64",
         "8 0 sda 0 0 " + std::to_string(kMaxSectors + 1) + " 0 0 0 7\n8 16 sdb 0 0 1 0 0 0 1",
         {{8, 16, "sdb", 512, 512}}},
        {"a number past 2^64", "8 0 sda 0 0 18446744073709551616 0 0 0 7\n", {}},
        {"a major past 2^32", "4294967296 0 sda 0 0 1 0 0 0 1\n", {}},
        {"signs and fractions are no counts",
         "8 0 sda 0 0 -1 0 0 0 1\n8 1 sda1 0 0 1.5 0 0 0 1\n8 2 sda2 0 0 +1 0 0 0 1\n",
         {}},
        {"a name with odd bytes",
         std::string("8 0 sd\x01"
                     "a 0 0 1 0 0 0 1\n8 1 sd\xc3\xa9 0 0 1 0 0 0 1\n") +
             "8 2 sdc 0 0 1 0 0 0 1\n",
         {{8, 2, "sdc", 512, 512}}},
        {"a name of 32 bytes", "8 0 " + std::string(32, 'a') + " 0 0 1 0 0 0 1\n", {}},
        {"empty lines and garbage", "\n\n   \nnot a line at all\n\0\0\0", {}},
        {"nothing", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parsed(row.text), row.lines);
    }
}

TEST(ProcDiskstatsTests, CountsWholePhysicalDisksOnly) {
    const std::vector<std::string_view> listed = [] {
        std::vector<std::string_view> names{
            "sda",     "sda1",      "sda15",        "nvme0n1", "nvme0n1p1", "nvme0n1p12",
            "mmcblk0", "mmcblk0p1", "mmcblk0boot0", "vda",     "vda1",      "xvda",
            "xvda1",   "sr0",       "loop0",        "loop0p1", "ram15",     "zram0",
            "fd0",     "dm-0",      "dm-12",        "md0",     "md127",     "md0p1",
            "nbd0",    "hdc",       "sdaa",         "sdaa3",   "mdraid",    "loopback",
            "nvme1n1", "nvme1n1p",  "disk"};
        std::sort(names.begin(), names.end());
        return names;
    }();
    struct Row {
        std::string_view name;
        bool counted;
    };
    const Row rows[] = {
        {"sda", true},
        {"sda1", false},
        {"sda15", false},
        {"sdaa", true},
        {"sdaa3", false},
        {"nvme0n1", true},
        {"nvme0n1p1", false},
        {"nvme0n1p12", false},
        {"nvme1n1", true},
        {"nvme1n1p", true},
        {"mmcblk0", true},
        {"mmcblk0p1", false},
        {"mmcblk0boot0", true},  // an eMMC boot area is a device of its own
        {"vda", true},
        {"vda1", false},
        {"xvda", true},
        {"xvda1", false},
        {"hdc", true},
        {"sr0", true},
        {"nbd0", true},
        {"disk", true},
        {"loop0", false},
        {"loop0p1", false},
        {"ram15", false},
        {"zram0", false},
        {"fd0", false},
        {"dm-0", false},
        {"dm-12", false},
        {"md0", false},
        {"md127", false},
        {"md0p1", false},
        {"mdraid", true},  // a prefix alone, without a
                           // number, is another name
        {"loopback", true},
        {"sdb1", true},  // no sdb listed: nothing to be a partition of
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::isCountedDisk(row.name, listed), row.counted);
    }
}

std::vector<DiskCounters> readDisks(LinuxBlockStorage& storage) {
    std::vector<DiskCounters> disks;
    EXPECT_TRUE(storage.read(disks));
    return disks;
}

TEST(ProcDiskstatsTests, ReaderListsTheFixtureMachinesDisks) {
    LinuxBlockStorage storage(kMachine);
    const std::vector<DiskCounters> expected{
        {"nvme0n1", 18873930ull * 512, 30574408ull * 512,
         DiskOperations{212847, 476152, 40612, 330117, 262032}},
        {"sda", 178298ull * 512, 60112ull * 512, DiskOperations{3071, 1204, 2213, 1480, 3500}},
        {"mmcblk0", 9600ull * 512, 96ull * 512},  // an old kernel's short line: bytes only
        {"sr0", 4096ull * 512, 0, DiskOperations{18, 0, 9, 0, 28}},
    };
    EXPECT_EQ(readDisks(storage), expected);
    EXPECT_EQ(readDisks(storage), expected);

    LinuxBlockStorage nowhere(kMachine / "no-such-root");
    std::vector<DiskCounters> disks{{"kept?", 1, 1}};
    EXPECT_FALSE(nowhere.read(disks));
    EXPECT_TRUE(disks.empty());
}

// Which lines are disks is decided when a device appears, from the names of that moment: a
// device listed later under a known one's name and a number is not turned into a partition of
// it afterwards, but a device that comes or goes makes the whole file classified again.
TEST(ProcDiskstatsTests, ReaderDecidesOncePerDevice) {
    testing::TemporaryDirectory root;
    fs::create_directories(root.path() / "proc");
    const auto write = [&](const std::string& text) {
        std::ofstream(root.path() / "proc/diskstats", std::ios::trunc) << text;
    };
    write("8 0 sda 0 0 10 0 0 0 20\n8 1 sda1 0 0 4 0 0 0 8\n");
    LinuxBlockStorage storage(root.path());
    using Names = std::vector<std::string>;
    const auto names = [&] {
        Names result;
        for (const DiskCounters& disk : readDisks(storage)) {
            result.emplace_back(disk.name);
        }
        return result;
    };
    EXPECT_EQ(names(), (Names{"sda"}));
    // Same devices, new counters: the same disks.
    write("8 0 sda 0 0 11 0 0 0 21\n8 1 sda1 0 0 5 0 0 0 9\n");
    const std::vector<DiskCounters> again = readDisks(storage);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], (DiskCounters{"sda", 11 * 512, 21 * 512}));
    // The disk goes away: its partition's line alone is no partition of anything listed.
    write("8 1 sda1 0 0 5 0 0 0 9\n");
    EXPECT_EQ(names(), (Names{"sda1"}));
    // A USB stick and its partition appear beside it.
    write("8 1 sda1 0 0 5 0 0 0 9\n8 16 sdb 0 0 1 0 0 0 1\n8 17 sdb1 0 0 1 0 0 0 1\n");
    EXPECT_EQ(names(), (Names{"sda1", "sdb"}));
}

// Ten thousand lines are read whole and classified once.
TEST(ProcDiskstatsTests, ReaderTakesTenThousandDevices) {
    testing::TemporaryDirectory root;
    fs::create_directories(root.path() / "proc");
    {
        std::ofstream out(root.path() / "proc/diskstats");
        for (int i = 0; i < 10'000; ++i) {
            out << "8 " << i << " sd" << i << "x 0 0 " << i << " 0 0 0 1\n";
        }
    }
    LinuxBlockStorage storage(root.path());
    const std::vector<DiskCounters> disks = readDisks(storage);
    ASSERT_EQ(disks.size(), 10'000u);
    EXPECT_EQ(disks[9'999], (DiskCounters{"sd9999x", 9'999ull * 512, 512}));
    EXPECT_EQ(readDisks(storage).size(), 10'000u);
}

// This machine's own file: every listed disk is one the rule counts, none is listed twice.
TEST(ProcDiskstatsTests, LiveMachineDisks) {
    LinuxBlockStorage storage;
    std::vector<DiskCounters> disks;
    if (!storage.read(disks)) {
        GTEST_SKIP() << "no /proc/diskstats here";
    }
    for (const DiskCounters& disk : disks) {
        SCOPED_TRACE(disk.name);
        EXPECT_FALSE(disk.name.starts_with("loop"));
        EXPECT_FALSE(disk.name.starts_with("dm-"));
        EXPECT_EQ(std::count_if(disks.begin(), disks.end(),
                                [&](const DiskCounters& other) { return other.name == disk.name; }),
                  1);
    }
}

}  // namespace
}  // namespace orrelin::platform
