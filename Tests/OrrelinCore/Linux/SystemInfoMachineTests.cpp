// Linux only: the Linux translators reading the fixture machines' /proc, /sys and /etc files.
#include "OrrelinCore/SystemInfo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "OrrelinCore/Platform/Linux/MachineSources.hpp"
#include "OrrelinSensors/TemporaryDirectory.hpp"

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
        EXPECT_EQ(SystemInfo::read(kernel, process), row.expected);
    }
}

TEST(SystemInfoTests, EmptyRootFallsBackToWhatTheProcessKnows) {
    testing::TemporaryDirectory root;
    platform::LinuxKernelValues kernel(root.path());
    platform::LinuxProcessInfo process(root.path());
    EXPECT_EQ(SystemInfo::read(kernel, process),
              (SystemInfo{std::nullopt, std::nullopt, "Linux", ::sysconf(_SC_NPROCESSORS_ONLN)}));
    EXPECT_EQ(process.physicalMemory(), 0u);
}

}  // namespace
}  // namespace orrelin
