// /proc/meminfo and /proc/swaps as the platform's page counts and swap record: which lines are
// required, how garbage is refused, how Linux's lines map into the page counts, and the memory
// figures a fixture machine gives through the sampler.
#include "OrrelinPlatform/Linux/ProcMeminfo.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OrrelinCore/Samplers/MemorySampler.hpp"
#include "OrrelinPlatform/Linux/MachineFiles.hpp"
#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin::platform {

// Takes memory and swap figures through three stages: text into kilobyte records, records into
// page counts, and whole fixture trees through MemorySampler and LinuxKernelValues. A wrong figure
// can thus be placed in the parsing, the mapping or the wiring. The meminfo parser tests share
// kComplete and kCompleteValues as a baseline, altering the text through replaced() and expecting
// either a matching record or nullopt. Tables of rows run in loops, with SCOPED_TRACE naming the
// row that failed. PrintTo gives GoogleTest readable fields to show when two page counts differ.
void PrintTo(const VMPageCounts& p, std::ostream* os) {
    *os << "{wire " << p.wire << ", compressor " << p.compressor << ", internal " << p.internal
        << ", external " << p.external << ", purgeable " << p.purgeable << "}";
}

namespace {

namespace fs = std::filesystem;
using detail::MeminfoKilobytes;
using detail::parseMeminfo;

const fs::path kFixtures(ORRELIN_FIXTURES_DIR);

// The lines parseMeminfo needs, with distinct values, between lines it does not.
const std::string kComplete =
    "MemTotal:        1000000 kB\n"
    "MemFree:          200000 kB\n"
    "MemAvailable:     600000 kB\n"
    "Buffers:           10000 kB\n"
    "Cached:           300000 kB\n"
    "SwapCached:            0 kB\n"
    "Zswap:              4000 kB\n"
    "AnonPages:        250000 kB\n"
    "Shmem:             20000 kB\n"
    "SReclaimable:      40000 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n";
// The values are positional and follow the struct, not the text: Shmem's 20000 stands before
// AnonPages' 250000, although the text has them the other way round. The 600000 of MemAvailable
// and the 2048 of Hugepagesize have no place here, since the parser does not keep them.
const MeminfoKilobytes kCompleteValues{1000000, 200000, 10000, 300000, 20000, 250000, 40000, 4000};

// Only the first match is changed, so `from` must be specific enough to hit the intended line:
// "200000 kB" finds MemFree, "300000 kB" finds Cached. An empty `to` deletes the match.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // If `from` is not in the text, find gives npos and replace throws std::out_of_range, so a row
    // that no longer matches kComplete fails instead of quietly testing unaltered text.
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(ProcMeminfoTests, ReadsTheLinesItNeeds) {
    struct Row {
        const char* name;
        std::string text;
        MeminfoKilobytes expected;
    };
    // Zswap is the one kept line that may be absent, and its absence reads as 0 rather than as a
    // failed read.
    MeminfoKilobytes noZswap = kCompleteValues;
    noZswap.zswap = 0;
    MeminfoKilobytes big = kCompleteValues;
    // 2^50 kB is 2^60 bytes, the largest value accepted; RefusesGarbledValues tries one kB more.
    // The shift needs the 64-bit operand because a plain int cannot hold the result.
    big.memTotal = std::uint64_t{1} << 50;
    // The last row ends with neither unit nor newline, yet it parses: damage in a line the parser
    // does not use must not cost the whole reading.
    const Row rows[] = {
        {"complete", kComplete, kCompleteValues},
        {"kernel without zswap", replaced(kComplete, "Zswap:              4000 kB\n", ""), noZswap},
        {"1 EiB of memory", replaced(kComplete, "1000000 kB", "1125899906842624 kB"), big},
        {"unfinished last line of an unused field", kComplete + "DirectMap4k:      4567",
         kCompleteValues},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseMeminfo(row.text), row.expected);
    }
}

TEST(ProcMeminfoTests, AnyRequiredLineMissingIsAFailedRead) {
    // These literals must match kComplete byte for byte, spaces and newline included, or
    // replaced() throws. Zswap is left out because a missing Zswap line is accepted.
    for (const char* line : {"MemTotal:        1000000 kB\n", "MemFree:          200000 kB\n",
                             "Buffers:           10000 kB\n", "Cached:           300000 kB\n",
                             "AnonPages:        250000 kB\n", "Shmem:             20000 kB\n",
                             "SReclaimable:      40000 kB\n"}) {
        SCOPED_TRACE(line);
        // One missing line refuses the whole record, so a caller never takes a default 0 for a
        // measured value.
        EXPECT_EQ(parseMeminfo(replaced(kComplete, line, "")), std::nullopt);
    }
}

TEST(ProcMeminfoTests, RefusesGarbledValues) {
    struct Row {
        const char* name;
        std::string text;
    };
    // The "not a number" row has letters O in place of zeros. The cut file keeps the 13 characters
    // of "SReclaimable:" and three spaces, so the label is there but no value. In the last row
    // "\x7f" and "ELF" are separate literals because a hex escape would otherwise take the E as
    // another digit.
    const Row rows[] = {
        {"empty file", ""},
        {"not a number", replaced(kComplete, "200000 kB", "2OOOOO kB")},
        {"negative", replaced(kComplete, "200000 kB", "-200000 kB")},
        {"2^64 kB", replaced(kComplete, "200000 kB", "18446744073709551616 kB")},
        {"more than 1 EiB", replaced(kComplete, "200000 kB", "1125899906842625 kB")},
        {"no unit", replaced(kComplete, "300000 kB", "300000")},
        {"other unit", replaced(kComplete, "300000 kB", "300000 MB")},
        {"nothing after the colon", replaced(kComplete, "      40000 kB", "")},
        {"file cut inside a required line",
         kComplete.substr(0, kComplete.find("SReclaimable:") + 16)},
        {"bytes of another file",
         "\x7f"
         "ELF\x02\x01\x01\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseMeminfo(row.text), std::nullopt);
    }
}

// Reclaimable slab is counted twice on purpose of the expected values: inside internal (250000 +
// 20000 + 40000 = 310000 kB) and again as purgeable (40000 kB). Taking purgeable from internal
// leaves AnonPages + Shmem, the app figure the fixture test expects.
TEST(ProcMeminfoTests, MapsLinuxMemoryIntoPageCounts) {
    struct Row {
        const char* name;
        MeminfoKilobytes memory;
        std::uint64_t pageSize;
        VMPageCounts expected;
    };
    // Expected counts are in the order wire, compressor, internal, external, purgeable. With
    // 1024-byte pages a kB is a page, so those rows can be checked by eye. For "Shmem beyond the
    // page cache", 10 + 20 - 50 is below zero and external becomes 0; in use are 1000 - 100 = 900,
    // less 300 + 50 = 350 internal, which leaves 550 wired. In the 16 KiB row 195998 / 16 rounds
    // down to 12249.
    const Row rows[] = {
        // in use 800000; cache 10000 + 300000 - 20000 = 290000; anon + shmem 270000;
        // reclaimable slab 40000; zswap 4000; the remaining 196000 kB is held by the kernel.
        {"4 KiB pages",
         kCompleteValues,
         4096,
         {196000 / 4, 4000 / 4, (250000 + 20000 + 40000) / 4, 290000 / 4, 40000 / 4}},
        {"16 KiB pages round down",
         {1000000, 200000, 10000, 300000, 20000, 250000, 40000, 4002},
         16384,
         {(196000 - 2) / 16, 4002 / 16, 310000 / 16, 290000 / 16, 40000 / 16}},
        // Lines read while memory moves may add up to more than is in use: nothing is left for
        // the kernel then, rather than a wrapped-around figure.
        {"parts exceed what is in use",
         {1000, 100, 100, 600, 50, 300, 100, 0},
         1024,
         {0, 0, 450, 650, 100}},
        {"Shmem beyond the page cache",
         {1000, 100, 10, 20, 50, 300, 0, 0},
         1024,
         {550, 0, 350, 0, 0}},
        // No count claims more memory than is installed, whatever a garbled line says.
        {"lines beyond MemTotal stop at its pages",
         {1000, 100, 100, 600, 50, 3000, 100, 5000},
         1024,
         {0, 1000, 1000, 650, 100}},
        {"AnonPages garbled past MemTotal (found by fuzzing)",
         {32817152, 21567872, 289792, 6881280, 118784, 37536640, 458752, 0},
         4096,
         {0, 0, 32817152 / 4, (289792 + 6881280 - 118784) / 4, 458752 / 4}},
        {"nothing read yet", {}, 4096, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::pageCounts(row.memory, row.pageSize), row.expected);
    }
}

// The 480000 and 400000 in the used sums are the results of the long wired subtractions further
// down each row. Shmem drops out of those because it is taken off the cache and then subtracted
// again as memory in use.
TEST(ProcMeminfoTests, FixtureMachinesGiveTheFiguresFreeAndHtopWouldExplain) {
    struct Row {
        const char* machine;
        MemoryUsage expected;  // in kB, scaled to bytes below
    };
    const Row rows[] = {
        {"machine-laptop",
         {
             16092476,                           // MemTotal
             4567892 + 876544 + 480000 + 51200,  // app + wired + compressed
             4567892 + 876544,                   // AnonPages + Shmem
             // MemTotal - MemFree - (Buffers + Cached - Shmem) - Shmem - AnonPages
             //   - SReclaimable - Zswap
             16092476 - 3494080 - (412876 + 6543212) - 4567892 - 543216 - 51200,
             51200,                               // Zswap
             412876 + 6543212 - 876544 + 543216,  // Buffers + Cached - Shmem + SReclaimable
             296704 + 65600,                      // Used column of /proc/swaps
             8388604 + 2097152,                   // Size column
         }},
        {"machine-arm-workstation",
         {
             32817152,
             3219456 + 118784 + 400000,
             3219456 + 118784,
             32817152 - 21567872 - (289792 + 6881280) - 3219456 - 458752,
             0,
             289792 + 6881280 - 118784 + 458752,
             0,
             0,
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        const fs::path root = kFixtures / row.machine;
        // All three sources must look at the same root, or the figures would mix two machines. The
        // page size is given as 4096 so the result does not depend on the machine running the
        // test; the fixtures' kB figures are multiples of 4, so nothing is lost in rounding to
        // pages.
        MemorySampler sampler(std::make_shared<LinuxHostStatistics>(root, 4096),
                              std::make_shared<LinuxProcessInfo>(root),
                              std::make_shared<LinuxKernelValues>(root));
        MemoryUsage expected = row.expected;
        // The row is const, so a copy is scaled. A field missing from this list would stay in kB
        // and be compared with bytes.
        for (std::uint64_t* field :
             {&expected.total, &expected.used, &expected.app, &expected.wired, &expected.compressed,
              &expected.cached, &expected.swapUsed, &expected.swapTotal}) {
            *field *= 1024;
        }
        EXPECT_EQ(sampler.sample(), expected);
    }
}

TEST(ProcMeminfoTests, EmptyRootGivesNoMemoryFigures) {
    orrelin::testing::TemporaryDirectory root;
    MemorySampler sampler(std::make_shared<LinuxHostStatistics>(root.path()),
                          std::make_shared<LinuxProcessInfo>(root.path()),
                          std::make_shared<LinuxKernelValues>(root.path()));
    // With no files to read the sampler must give no record at all, not one full of zeros, which
    // would look like a measurement.
    EXPECT_EQ(sampler.sample(), std::nullopt);
}

TEST(ProcSwapsTests, SumsEverySwapArea) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<detail::SwapKilobytes> expected;
    };
    const std::string header = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    // The header line decides between the two empty cases: alone it means no swap, a good reading
    // of {0, 0}, while an empty file is a failed read. The three areas add up to 14680056 kB, of
    // which 363328 are used. A space in a swap file's name arrives as \040, so splitting at white
    // space still finds the columns.
    const Row rows[] = {
        {"no swap", header, {{0, 0}}},
        {"one partition",
         header + "/dev/sda2                               partition\t2097148\t\t0\t\t-2\n",
         {{2097148, 0}}},
        {"partition, file and zram",
         header + "/dev/nvme0n1p3 partition\t8388604\t296704\t-2\n"
                  "/swap/swap\\040file file\t2097152\t65600\t-3\n"
                  "/dev/zram0 partition\t4194300\t1024\t100\n",
         {{8388604 + 2097152 + 4194300, 296704 + 65600 + 1024}}},
        {"empty file", "", std::nullopt},
        {"no header", "/dev/sda2 partition 2097148 0 -2\n", std::nullopt},
        {"garbled size", header + "/dev/sda2 partition 20971x8 0 -2\n", std::nullopt},
        {"missing column", header + "/dev/sda2 partition 2097148 0\n", std::nullopt},
        {"size of 2^64", header + "/dev/sda2 partition 18446744073709551616 0 -2\n", std::nullopt},
        {"more used than there is", header + "/dev/sda2 partition 100 200 -2\n", std::nullopt},
        {"cut inside a line", header + "/dev/sda2 partition 2097148 0 -", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::parseProcSwaps(row.text), row.expected);
    }
}

TEST(ProcSwapsTests, SwapUsageFollowsSysctlbyname) {
    struct Row {
        const char* machine;
        std::uint64_t totalKB;
        std::uint64_t usedKB;
    };
    const Row rows[] = {
        {"machine-laptop", 8388604 + 2097152, 296704 + 65600},
        {"machine-arm-workstation", 0, 0},  // no swap is a successful read of zeros
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        LinuxKernelValues kernel(kFixtures / row.machine);
        std::size_t size = 0;
        // A null buffer asks only for the record's size, which comes back through `size`.
        ASSERT_EQ(kernel.sysctlByName("vm.swapusage", nullptr, &size), 0);
        EXPECT_EQ(size, sizeof(XswUsage));

        XswUsage usage;
        // `size` goes in as the room in the buffer and comes out as the bytes written, so it is
        // set again before each call that passes a buffer.
        size = sizeof usage;
        ASSERT_EQ(kernel.sysctlByName("vm.swapusage", &usage, &size), 0);
        EXPECT_EQ(size, sizeof usage);
        EXPECT_EQ(usage.xsu_total, row.totalKB * 1024);
        EXPECT_EQ(usage.xsu_used, row.usedKB * 1024);
        // For the laptop this is 10485756 - 362304 = 10123452 kB, compared in bytes.
        EXPECT_EQ(usage.xsu_avail, (row.totalKB - row.usedKB) * 1024);

        size = sizeof usage - 1;  // a record does not fit in a smaller buffer
        EXPECT_EQ(kernel.sysctlByName("vm.swapusage", &usage, &size), -1);
    }
    // Without /proc/swaps the call fails, unlike the workstation fixture, where the file is there
    // and lists no swap.
    orrelin::testing::TemporaryDirectory empty;
    LinuxKernelValues none(empty.path());
    XswUsage usage;
    std::size_t size = sizeof usage;
    EXPECT_EQ(none.sysctlByName("vm.swapusage", &usage, &size), -1);
}

}  // namespace
}  // namespace orrelin::platform
