// Linux only: the Linux translators reading the fixture machines' /proc, /sys and /etc files.
#include "OrrelinCore/SystemInfo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "OrrelinCore/internal/SystemInfoSources.hpp"
#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;

TEST(SystemInfoTests, FixtureMachinesDescribeThemselves) {
    struct Row {
        const char* machine;
        SystemInfo expected;
    };
    const Row rows[] = {
        {"machine-laptop",
         {"11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", "XPS 13 9310",
          "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64", 8}},
        // No model name in an ARM cpuinfo, no DMI: the devicetree names the board, and the
        // distribution's file is only under /usr/lib.
        {"machine-arm-workstation",
         {std::nullopt, "SolidRun LX2160A Honeycomb", "Ubuntu 24.04.1 LTS, Linux 6.8.0-48-generic",
          16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        const fs::path root = fs::path(ORRELIN_FIXTURES_DIR) / row.machine;
        platform::LinuxKernelValues kernel(root);
        platform::LinuxProcessInfo process(root);
        EXPECT_EQ(detail::readSystemInfo(kernel, process), row.expected);
    }
}

TEST(SystemInfoTests, EmptyRootFallsBackToWhatTheProcessKnows) {
    testing::TemporaryDirectory root;
    platform::LinuxKernelValues kernel(root.path());
    platform::LinuxProcessInfo process(root.path());
    EXPECT_EQ(detail::readSystemInfo(kernel, process),
              (SystemInfo{std::nullopt, std::nullopt, "Linux", ::sysconf(_SC_NPROCESSORS_ONLN)}));
    EXPECT_EQ(process.physicalMemory(), 0u);
}

// The machine is read once per process, however many threads ask and however often: here the
// made-up machine's processor changes its name after the first use, and current() must not see
// it (a re-read would, and the first use from several threads would race). It runs in a fresh
// process (the death test's own, started anew) so that no earlier use in this program has built
// the record already.
TEST(SystemInfoTests, CurrentReadsTheMachineOnlyOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::TemporaryDirectory root;
            const fs::path cpuinfo = root.path() / "proc/cpuinfo";
            testing::writeFile(cpuinfo, "processor\t: 0\nmodel name\t: First Chip\n");
            ::setenv("ORRELIN_SYSTEM_ROOT", root.path().c_str(), 1);
            int status = 0;
            std::vector<std::thread> threads;
            std::vector<const SystemInfo*> seen(8, nullptr);
            for (std::size_t i = 0; i < seen.size(); ++i) {
                threads.emplace_back([&seen, i] { seen[i] = &SystemInfo::current(); });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            for (const SystemInfo* info : seen) {
                if (info != seen[0] || info->chip != "First Chip") {
                    status = 2;
                }
            }
            testing::writeFile(cpuinfo, "processor\t: 0\nmodel name\t: Second Chip\n");
            if (SystemInfo::current().chip != "First Chip") {
                status = 3;
            }
            std::error_code ignored;
            fs::remove_all(root.path(), ignored);
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orrelin
