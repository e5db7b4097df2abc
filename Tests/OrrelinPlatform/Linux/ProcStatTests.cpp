// /proc/stat as per-processor tick records: the folding of the ten Linux states into four, the
// 32-bit truncation, everything a damaged file can hold, and the translator on fixture trees,
// including a file larger than its first read buffer.
#include "OrrelinPlatform/Linux/ProcStat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin {

// Follows /proc/stat from text to folded CPUTicks and full-width CPUModeTicks, first through
// parseProcStat alone, then through LinuxHostStatistics over a directory. processorLoad does the
// reading; processorModeTicks and threadsBlockedOnIO answer from its latest success and have
// nothing to give before it. One bad processor line fails the whole parse, whereas
// parseProcStatTasks loses only the value of the bad line. A further test drives KernelFile
// directly through growing and shrinking contents. PrintTo shows the four counters when a
// comparison fails.
void PrintTo(const CPUTicks& t, std::ostream* os) {
    *os << "{user " << t.user << ", system " << t.system << ", idle " << t.idle << ", nice "
        << t.nice << "}";
}

namespace {

namespace fs = std::filesystem;
using platform::detail::parseProcStat;

const fs::path kFixtures(ORRELIN_FIXTURES_DIR);

TEST(ProcStatTests, FoldsEachProcessorLineIntoFourStates) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<CPUTicks> expected;
    };
    // The file's columns are user, nice, system, idle, iowait, irq, softirq, steal, but CPUTicks
    // is ordered user, system, idle, nice. So "100 7 50 800 40 5 6 9" becomes 100, 50 + 5 + 6 + 9
    // = 70, 800 + 40 = 840, 7. Wrapping applies to the sum as well: 4294967290 + 3 + 3 + 4 is 2^32
    // + 4 and is kept as 4. Records are placed by order in the file, not by processor number:
    // cpu17 is the third.
    const Row rows[] = {
        {"aggregate line skipped, processors in file order",
         "cpu  30 3 6 90 9 0 0 0 0 0\n"
         "cpu0 10 1 2 30 3 0 0 0 0 0\n"
         "cpu1 20 2 4 60 6 0 0 0 0 0\n"
         "intr 5 1 2\nctxt 77\n",
         {{10, 2, 33, 1}, {20, 4, 66, 2}}},
        {"irq, softirq and steal are system time; iowait is idle time",
         "cpu0 100 7 50 800 40 5 6 9 0 0\n",
         {{100, 70, 840, 7}}},
        {"guest and guest_nice are already inside user and nice",
         "cpu0 500 60 10 100 0 0 0 0 400 50\n",
         {{500, 10, 100, 60}}},
        {"numbering with gaps (offline processors) kept in order",
         "cpu0 1 0 0 1 0 0 0 0 0 0\ncpu2 2 0 0 2 0 0 0 0 0 0\ncpu17 3 0 0 3 0 0 0 0 0 0\n",
         {{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}}},
        {"old kernel with four fields", "cpu0 10 1 2 30\n", {{10, 2, 30, 1}}},
        {"fields of a later kernel ignored",
         "cpu0 10 1 2 30 0 0 0 0 0 0 99 98\n",
         {{10, 2, 30, 1}}},
        {"counters past 2^32 keep their low 32 bits",
         "cpu0 4294967306 4294967297 4294967295 4294967296 4 0 0 0 0 0\n",
         {{10, 4294967295, 4, 1}}},
        {"a folded sum past 2^32 wraps", "cpu0 0 0 4294967290 7 0 3 3 4 0 0\n", {{0, 4, 7, 0}}},
        {"largest 64-bit counter",
         "cpu0 18446744073709551615 0 0 0 0 0 0 0 0 0\n",
         {{4294967295, 0, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CPUTicks> ticks{{9, 9, 9, 9}};  // stale contents must be replaced
        ASSERT_TRUE(parseProcStat(row.text, ticks));
        EXPECT_EQ(ticks, row.expected);
    }
}

TEST(ProcStatTests, RejectsTheWholeFileForOneBadProcessorLine) {
    struct Row {
        const char* name;
        std::string text;
    };
    // A processor line without its newline is refused even when it has enough fields, because its
    // last number may be cut: "cpu0 10 1 2 3" could be the start of an idle count of 30. The
    // binary row passes its length of 12 because the text starts with a NUL, where a plain C
    // string would end.
    const Row rows[] = {
        {"empty file", ""},
        {"no processor lines", "cpu  1 2 3 4 5 6 7 8 0 0\nintr 1\n"},
        {"counter of 2^64", "cpu0 18446744073709551616 0 0 0 0 0 0 0 0 0\n"},
        {"garbled field", "cpu0 10 1 x2 30 0 0 0 0 0 0\n"},
        {"negative field", "cpu0 10 -1 2 30 0 0 0 0 0 0\n"},
        {"field with a sign", "cpu0 10 +1 2 30 0 0 0 0 0 0\n"},
        {"too few fields", "cpu0 10 1 2\n"},
        {"processor label alone", "cpu0 1 2 3 4 0 0 0 0 0 0\ncpu1\n"},
        {"second processor garbled", "cpu0 1 2 3 4 0 0 0 0 0 0\ncpu1 1 2 3 4 0 0 0 0 0 0z\n"},
        {"file cut inside the last processor line",
         "cpu0 1 2 3 4 0 0 0 0 0 0\ncpu1 1 2 3 4 0 0 0 0 0 "},
        {"only a cut processor line", "cpu0 10 1 2 3"},
        {"binary garbage", std::string("\0\xff\x01\ncpu0 \x80\x81\n", 12)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CPUTicks> ticks;
        EXPECT_FALSE(parseProcStat(row.text, ticks));
    }
}

// The columns as they are, for counters that only grow: 64 bits wide, nothing folded, the
// columns an older kernel lacks 0, and from the reading the folded records came from.
TEST(ProcStatTests, KeepsEachProcessorsColumnsWhole) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<CPUModeTicks> expected;
    };
    // CPUModeTicks keeps the file's own column order and stops at steal, so the guest figures 400
    // and 3 do not appear. 4294967306 stays whole here, while the folded record of the same
    // counter would hold 10.
    const Row rows[] = {
        {"every column in its place",
         "cpu  1 1 1 1 1 1 1 1 0 0\ncpu0 100 7 50 800 40 5 6 9 400 3\n",
         {{100, 7, 50, 800, 40, 5, 6, 9}}},
        {"past 2^32, not cut", "cpu0 4294967306 0 0 18446744073709551615\n",
         {{4294967306, 0, 0, 18446744073709551615u, 0, 0, 0, 0}}},
        {"old kernel with four fields", "cpu0 10 1 2 30\ncpu1 11 1 2 30\n",
         {{10, 1, 2, 30, 0, 0, 0, 0}, {11, 1, 2, 30, 0, 0, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CPUTicks> ticks;
        std::vector<CPUModeTicks> modes{{9, 9, 9, 9, 9, 9, 9, 9}};  // stale contents replaced
        ASSERT_TRUE(parseProcStat(row.text, ticks, &modes));
        EXPECT_EQ(modes, row.expected);
    }

    platform::LinuxHostStatistics host(kFixtures / "machine-arm-workstation", 4096);
    std::vector<CPUModeTicks> modes;
    std::uint64_t ticksPerSecond = 0;
    // Asking for the columns before any processorLoad is a failure, not an empty success.
    EXPECT_FALSE(host.processorModeTicks(modes, ticksPerSecond)) << "no reading yet";
    std::vector<CPUTicks> ticks;
    ASSERT_TRUE(host.processorLoad(ticks));
    ASSERT_TRUE(host.processorModeTicks(modes, ticksPerSecond));
    ASSERT_EQ(modes.size(), 16u);
    // cpu0 291669 2973 50290 3357127 7801 9325 5970 0 0 0
    EXPECT_EQ(modes.front(), (CPUModeTicks{291669, 2973, 50290, 3357127, 7801, 9325, 5970, 0}));
    // Only a rate above zero is required, which is what a caller needs to divide by it.
    EXPECT_GT(ticksPerSecond, 0u);
}

TEST(ProcStatTests, ReadsEveryProcessorOfAFixtureMachine) {
    struct Row {
        const char* machine;
        std::size_t processors;
        CPUTicks first;  // cpu0's line of the fixture, folded
    };
    // For the laptop's cpu0 the folding gives system 55875 + 2373 + 6827 = 65075 and idle 3365108
    // + 1291 = 3366399.
    const Row rows[] = {
        // cpu0 184890 717 55875 3365108 1291 2373 6827 0 0 0
        {"machine-laptop", 8, {184890, 55875 + 2373 + 6827, 3365108 + 1291, 717}},
        // cpu0 291669 2973 50290 3357127 7801 9325 5970 0 0 0
        {"machine-arm-workstation", 16, {291669, 50290 + 9325 + 5970, 3357127 + 7801, 2973}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        platform::LinuxHostStatistics host(kFixtures / row.machine, 4096);
        std::vector<CPUTicks> ticks;
        // This has to stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_TRUE(host.processorLoad(ticks));
        EXPECT_EQ(ticks.size(), row.processors);
        EXPECT_EQ(ticks.front(), row.first);
        // A second read of the kept descriptor gives the same records.
        std::vector<CPUTicks> again;
        ASSERT_TRUE(host.processorLoad(again));
        EXPECT_EQ(again, ticks);
    }
}

TEST(ProcStatTests, MissingOrEmptyFileIsAFailedRead) {
    testing::TemporaryDirectory root;
    std::vector<CPUTicks> ticks;
    platform::LinuxHostStatistics missing(root.path());
    EXPECT_FALSE(missing.processorLoad(ticks));

    testing::writeFile(root.path() / "proc/stat", "");
    // Here the file exists but holds no processor line, which counts as a failed read just like
    // the missing file above.
    platform::LinuxHostStatistics empty(root.path());
    EXPECT_FALSE(empty.processorLoad(ticks));
    // The same object reads the file once it has contents: it is re-read, not cached.
    testing::writeFile(root.path() / "proc/stat", "cpu0 1 2 3 4 0 0 0 0 0 0\n");
    ASSERT_TRUE(empty.processorLoad(ticks));
    // The text's 1 2 3 4 comes out as 1, 3, 4, 2 because nice moves from second place to last.
    EXPECT_EQ(ticks, (std::vector<CPUTicks>{{1, 3, 4, 2}}));
}

TEST(ProcStatTests, ReadsAFileLargerThanItsFirstBuffer) {
    // 1024 processors, each with its own counters: about 45 kB, beyond the first read buffer.
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    std::vector<CPUTicks> expected;
    // User and system counters differ for each processor, so a piece lost, repeated or misplaced
    // where the buffer grows changes the comparison. Idle is 123456789 + 11 iowait in all of them.
    for (std::uint32_t i = 0; i < 1024; ++i) {
        text += "cpu" + std::to_string(i) + " " + std::to_string(1000000 + i) + " 7 " +
                std::to_string(2000000 + i) + " 123456789 11 0 0 0 0 0\n";
        expected.push_back({1000000 + i, 2000000 + i, 123456789 + 11, 7});
    }
    text += "intr 1 2 3\n";
    testing::TemporaryDirectory root;
    testing::writeFile(root.path() / "proc/stat", text);
    platform::LinuxHostStatistics host(root.path());
    std::vector<CPUTicks> ticks;
    ASSERT_TRUE(host.processorLoad(ticks));
    EXPECT_EQ(ticks, expected);
}

TEST(ProcStatTests, KeptFileRereadsWholeContentsWhenItOutgrowsTheBuffer) {
    testing::TemporaryDirectory root;
    const fs::path path = root.path() / "file";
    testing::writeFile(path, "short\n");
    // The size of 4 is below even the six bytes of "short\n", so the first read already has to go
    // past it.
    platform::KernelFile file(path, 4);
    EXPECT_EQ(file.readWhole(), "short\n");
    const std::string longer(10000, 'x');
    testing::writeFile(path, longer);
    EXPECT_EQ(file.readWhole(), longer);
    // Shrinking to nothing after 10000 bytes shows that no bytes of an earlier read are handed out
    // again.
    testing::writeFile(path, "");
    EXPECT_EQ(file.readWhole(), "");
}

TEST(ProcStatTests, ReadsTheTaskLines) {
    using platform::detail::ProcStatTasks;
    struct Row {
        const char* name;
        std::string text;
        ProcStatTasks tasks;
    };
    const std::string head = "cpu  1 2 3 4\ncpu0 1 2 3 4\nintr 5 6\nctxt 77\n";
    // The expected values are running, blocked and boot time, each nullopt when its line is absent
    // or unreadable. A garbled running count leaves the blocked 0 intact. "procs_blocked 1"
    // without a newline is dropped, since it could be the start of 12. The label has to match in
    // full, so procs_running_total does not count as procs_running.
    const Row rows[] = {
        {"a kernel's file",
         head + "btime 1700000000\nprocesses 9\nprocs_running 3\n"
                "procs_blocked 1\nsoftirq 1 2\n",
         {3, 1, 1700000000}},
        {"no task lines", head, {}},
        {"a garbled count", head + "procs_running many\nprocs_blocked 0\n", {std::nullopt, 0, {}}},
        {"the last line cut off", head + "procs_running 3\nprocs_blocked 1", {3, {}, {}}},
        {"a label that only begins alike", head + "procs_running_total 3\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::detail::parseProcStatTasks(row.text), row.tasks);
    }
}

TEST(ProcStatTests, TheHostStatisticsKeepTheBlockedCountOfTheirLatestRead) {
    testing::TemporaryDirectory root;
    testing::writeFile(root.path() / "proc/stat", "cpu  1 2 3 4\ncpu0 1 2 3 4\nprocs_blocked 4\n");
    platform::LinuxHostStatistics host(root.path());
    EXPECT_EQ(host.threadsBlockedOnIO(), std::nullopt);  // nothing read yet
    std::vector<CPUTicks> ticks;
    ASSERT_TRUE(host.processorLoad(ticks));
    EXPECT_EQ(host.threadsBlockedOnIO(), 4u);
    // The count drops from 4 to 0 so that the second read must both replace the old value and
    // report zero as a value, not as nullopt.
    testing::writeFile(root.path() / "proc/stat", "cpu  1 2 3 4\ncpu0 1 2 3 4\nprocs_blocked 0\n");
    ASSERT_TRUE(host.processorLoad(ticks));
    EXPECT_EQ(host.threadsBlockedOnIO(), 0u);
}

}  // namespace
}  // namespace orrelin
