// Linux only: the process sampler on the Linux process table, reading fixture machines of many
// processes and of processes that cannot be read whole.
#include "OrrelinCore/Samplers/ProcessSampler.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinPlatform/Linux/ProcessTable.hpp"
#include "Support/Allocations/AllocationCounter.hpp"
#include "Support/FakePlatform.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t bootTime = 1700000000;

// One made-up process, and what the files of its /proc folder say.
struct Made {
    std::int32_t pid;
    std::int32_t parent;
    std::string name;
    char state;
    std::uint64_t userTicks;
    std::uint64_t systemTicks;
    std::uint64_t threads;
    std::uint64_t startTicks;
    std::uint64_t residentPages;
};

std::string statOf(const Made& made) {
    return std::to_string(made.pid) + " (" + made.name + ") " + made.state + " " +
           std::to_string(made.parent) + " 1 1 0 -1 4194560 10 0 0 0 " +
           std::to_string(made.userTicks) + " " + std::to_string(made.systemTicks) + " 0 0 20 0 " +
           std::to_string(made.threads) + " 0 " + std::to_string(made.startTicks) +
           " 1000 100 18446744073709551615 0 0 0 0 0 0 0\n";
}

void write(const fs::path& root, const Made& made) {
    const fs::path folder = root / "proc" / std::to_string(made.pid);
    testing::writeFile(folder / "stat", statOf(made));
    testing::writeFile(folder / "statm",
                       "5000 " + std::to_string(made.residentPages) + " 100 10 0 200 0\n");
}

void writeMachineFiles(const fs::path& root, std::size_t processes) {
    testing::writeFile(root / "proc/stat", "cpu  1 2 3 4\ncpu0 1 2 3 4\nbtime " +
                                               std::to_string(bootTime) +
                                               "\nprocs_running 7\nprocs_blocked 2\n");
    testing::writeFile(root / "proc/loadavg",
                       "1.00 1.00 1.00 7/" + std::to_string(processes * 3) + " 99\n");
}

// The names a process may give itself: spaces, parentheses, a newline.
std::string nameOf(std::int32_t pid) {
    switch (pid % 4) {
        case 0:
            return "worker " + std::to_string(pid % 97);
        case 1:
            return "a) R 1 (" + std::to_string(pid % 13);
        case 2:
            return "line\nbreak";
        default:
            return "cc1plus";
    }
}

// Thousands of files are written faster to memory than to a disk shared with other builds.
fs::path fastTemporaryBase() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// `processes` processes whose CPU time grows by an amount the test knows between two samples,
// and one pid taken over by a new process in between.
class ProcessSamplerMachineTests : public ::testing::Test {
protected:
    void make(std::int32_t processes) {
        for (std::int32_t i = 0; i < processes; ++i) {
            const std::int32_t pid = 1 + i * 7;
            made.push_back(
                {pid, pid / 2, nameOf(pid), "RSDTZI"[i % 6], static_cast<std::uint64_t>(i) * 3, 50,
                 1 + static_cast<std::uint64_t>(i % 9), 1000 + static_cast<std::uint64_t>(i),
                 static_cast<std::uint64_t>((i * 7919) % 65536)});
        }
        writeMachineFiles(root.path(), made.size());
        for (const Made& m : made) {
            write(root.path(), m);
        }
    }

    // The second sample: each process's user time grows by (pid * 31) % 200 ticks, and the
    // process at `reused` is a new one with another start.
    void advance(std::size_t reused) {
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i].userTicks += static_cast<std::uint64_t>(made[i].pid * 31 % 200);
            if (i == reused) {
                made[i].startTicks += 500;
            }
            // A new file renamed over the old, as a rewrite in place of thousands of files is
            // slow on some file systems.
            const fs::path stat = root.path() / "proc" / std::to_string(made[i].pid) / "stat";
            testing::writeFile(fs::path(stat) += ".new", statOf(made[i]));
            fs::rename(fs::path(stat) += ".new", stat);
        }
    }

    testing::TemporaryDirectory root{fastTemporaryBase()};
    std::vector<Made> made;
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
};

TEST_F(ProcessSamplerMachineTests, RanksFiveThousandProcessesAsATableComputedApart) {
    make(5000);
    constexpr std::size_t top = 10;
    ProcessSampler sampler(top, platform::processTableAt(root.path()), clock);
    EXPECT_EQ(sampler.sample(), std::nullopt);

    // One of the busiest processes of the interval is a new owner of its pid: the old owner's
    // time says nothing of it, so it has no share.
    std::size_t reused = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i].pid * 31 % 200 > made[reused].pid * 31 % 200) {
            reused = i;
        }
    }
    advance(reused);
    clock->advance(2s);
    const std::optional<Processes> processes = sampler.sample();
    ASSERT_TRUE(processes);

    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    struct Expected {
        std::int32_t pid;
        double cpu;
        std::uint64_t resident;
    };
    std::vector<Expected> expected;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const double grown = static_cast<double>(made[i].pid * 31 % 200);
        expected.push_back({made[i].pid, i == reused ? -1 : grown / ticksPerSecond / 2.0,
                            made[i].residentPages * static_cast<std::uint64_t>(getpagesize())});
    }
    std::vector<Expected> byCPU = expected;
    std::erase_if(byCPU, [](const Expected& e) { return e.cpu < 0; });
    std::sort(byCPU.begin(), byCPU.end(), [](const Expected& a, const Expected& b) {
        return a.cpu != b.cpu ? a.cpu > b.cpu : a.pid < b.pid;
    });
    std::vector<Expected> byMemory = expected;
    std::sort(byMemory.begin(), byMemory.end(), [](const Expected& a, const Expected& b) {
        return a.resident != b.resident ? a.resident > b.resident : a.pid < b.pid;
    });

    ASSERT_EQ(processes->byCPU.size(), top);
    ASSERT_EQ(processes->byMemory.size(), top);
    for (std::size_t i = 0; i < top; ++i) {
        SCOPED_TRACE("rank " + std::to_string(i));
        EXPECT_EQ(processes->byCPU[i].pid, byCPU[i].pid);
        ASSERT_TRUE(processes->byCPU[i].cpu);
        EXPECT_NEAR(*processes->byCPU[i].cpu, byCPU[i].cpu, 1e-9);
        EXPECT_EQ(processes->byMemory[i].pid, byMemory[i].pid);
        EXPECT_EQ(processes->byMemory[i].residentBytes, byMemory[i].resident);
        EXPECT_NE(processes->byCPU[i].pid, made[reused].pid);
    }
    // Every field of one listed process, as its files say.
    const ProcessUsage& first = processes->byCPU.front();
    const auto source =
        std::find_if(made.begin(), made.end(), [&](const Made& m) { return m.pid == first.pid; });
    ASSERT_NE(source, made.end());
    EXPECT_EQ(first.name, source->name);
    EXPECT_EQ(first.parentPid, source->parent);
    EXPECT_EQ(first.threads, source->threads);
    EXPECT_EQ(first.uid, getuid());
    EXPECT_STREQ(rawValue(first.state), std::string(1, source->state).c_str());
    ASSERT_TRUE(first.startTime);
    EXPECT_EQ(first.startTime->time_since_epoch(),
              std::chrono::seconds(bootTime) +
                  std::chrono::microseconds(static_cast<std::int64_t>(
                      static_cast<double>(source->startTicks) / ticksPerSecond * 1e6)));

    EXPECT_EQ(processes->counts.processes, made.size());
    EXPECT_EQ(processes->counts.threads, made.size() * 3);
    EXPECT_EQ(processes->counts.running, 7u);  // /proc/loadavg's, the kernel's nr_running
}

// A steady sample reads every process into kept records and buffers: what it allocates is the
// two result lists (names fit in a string's own buffer), however many processes there are.
TEST_F(ProcessSamplerMachineTests, ASteadySampleAllocatesOnlyItsResult) {
    make(400);
    ProcessSampler sampler(10, platform::processTableAt(root.path()), clock);
    ASSERT_EQ(sampler.sample(), std::nullopt);
    clock->advance(1s);
    ASSERT_TRUE(sampler.sample());
    clock->advance(1s);
    const long long before = testing::allocationCount();
    const std::optional<Processes> processes = sampler.sample();
    const long long used = testing::allocationCount() - before;
    ASSERT_TRUE(processes);
    EXPECT_LE(used, 2 + 20);  // the two lists, and at most a user name per listed process
}

TEST(ProcessTableMachineTests, ListsWhatCanBeReadAndLeavesOutWhatIsNoProcess) {
    testing::TemporaryDirectory root;
    writeMachineFiles(root.path(), 3);
    write(root.path(), {10, 1, "whole", 'S', 100, 50, 2, 5, 30});
    write(root.path(), {11, 1, "no statm", 'R', 10, 5, 1, 6, 30});
    fs::remove(root.path() / "proc/11/statm");
    write(root.path(), {12, 1, "exited", 'S', 10, 5, 1, 7, 30});
    testing::writeFile(root.path() / "proc/12/stat", "");  // gone between list and read
    write(root.path(), {13, 1, "cut short", 'S', 10, 5, 1, 7, 30});
    testing::writeFile(root.path() / "proc/13/stat", "13 (cut short) S 1 1 1 0");
    fs::create_directory_symlink(root.path() / "proc/10", root.path() / "proc/14");
    testing::writeFile(root.path() / "proc/15", "a file where a folder should be");
    fs::create_directories(root.path() / "proc/self");
    fs::create_directories(root.path() / "proc/016");  // no kernel names a pid so

    const auto table = platform::processTableAt(root.path());
    std::vector<platform::ProcessRecord> records;
    ASSERT_TRUE(table->list(records));
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.pid < b.pid; });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].pid, 10);
    EXPECT_EQ(records[0].residentBytes, 30u * static_cast<std::uint64_t>(getpagesize()));
    EXPECT_EQ(records[1].pid, 11);
    EXPECT_EQ(records[1].name, "no statm");
    EXPECT_EQ(records[1].residentBytes, std::nullopt);
    EXPECT_TRUE(records[1].cpuNanoseconds);
    // The counts list nothing: the processes are counted by a list.
    EXPECT_EQ(table->counts(), (platform::ProcessCountValues{std::nullopt, 9, 7, std::nullopt}));
}

TEST(ProcessTableMachineTests, AMachineWithoutProcReportsNothing) {
    testing::TemporaryDirectory root;
    const auto table = platform::processTableAt(root.path());
    std::vector<platform::ProcessRecord> records(3);
    EXPECT_FALSE(table->list(records));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(table->counts(), platform::ProcessCountValues{});
}

// A child that spins for the test's life: its share and resident memory as the kernel counts
// them, and the counts as /proc/stat and /proc/loadavg give them.
TEST(ProcessSamplerLiveTests, ABusyChildIsMeasuredAsTheKernelCountsIt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        volatile unsigned long spin = 0;
        for (;;) {
            spin = spin + 1;
        }
    }
    ProcessSampler sampler(100000, platform::machineProcessTable(), platform::machineClock());
    ASSERT_EQ(sampler.sample(), std::nullopt);
    std::this_thread::sleep_for(1s);
    const std::optional<Processes> processes = sampler.sample();
    std::ifstream statm("/proc/" + std::to_string(child) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t residentPages = 0;
    statm >> size >> residentPages;
    std::ifstream statFile("/proc/" + std::to_string(child) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(statFile), {}};
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    std::uint64_t ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::stoull(field);  // utime and stime
        }
    }
    const double lifetimeSeconds =
        static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    ASSERT_TRUE(processes);
    const auto found = std::find_if(processes->byCPU.begin(), processes->byCPU.end(),
                                    [&](const ProcessUsage& usage) { return usage.pid == child; });
    ASSERT_NE(found, processes->byCPU.end());
    ASSERT_TRUE(found->cpu);
    // Spinning, it had some share and at most one processor; and over the interval (1 s or
    // more) no more than its whole life's CPU time, read from its stat after the sample. No
    // lower bound: on a machine shared with other builds the child may get little of a
    // processor.
    EXPECT_GT(*found->cpu, 0.0);
    EXPECT_LE(*found->cpu, 1.05);
    EXPECT_LE(*found->cpu * 1.0, lifetimeSeconds + 0.02);
    EXPECT_EQ(found->residentBytes, residentPages * static_cast<std::uint64_t>(getpagesize()));
    EXPECT_EQ(found->parentPid, getpid());
    EXPECT_EQ(found->uid, getuid());
    ASSERT_TRUE(processes->counts.processes);
    ASSERT_TRUE(processes->counts.threads);
    EXPECT_GE(*processes->counts.threads, *processes->counts.processes);
    EXPECT_GE(*processes->counts.processes, processes->byCPU.size());
}

}  // namespace
}  // namespace orrelin
