// The machine-description files: the processor name in cpuinfo, the online processor list,
// os-release quoting, and the kernel values and process information built from them on fixture
// trees, including sysctlbyname's size query and short buffers.
#include "OrrelinPlatform/Linux/MachineFiles.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "OrrelinPlatform/Linux/MachineSources.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;
using orrelin::testing::TemporaryDirectory;
using orrelin::testing::writeFile;

// Each directory under here is a small root of its own, holding files at the paths they have below
// "/", so a test passes one of them where the live system would be the root.
const fs::path kFixtures(ORRELIN_FIXTURES_DIR);

TEST(MachineFilesTests, FirstModelName) {
    struct Row {
        const char* name;
        std::string cpuinfo;
        std::optional<std::string_view> expected;
    };
    // The first "model name" line wins: the x86 row gives the first processor's name, without its
    // trailing blanks, and not "other". An empty name is still a value (""), distinct from
    // nullopt, which means no such line.
    const Row rows[] = {
        {"x86",
         "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel\t\t: 97\n"
         "model name\t: AMD Ryzen 9 7950X 16-Core Processor   \nstepping\t: 2\n\n"
         "processor\t: 1\nmodel name\t: other\n",
         "AMD Ryzen 9 7950X 16-Core Processor"},
        {"last line without newline", "model name\t: Intel(R) Xeon(R)", "Intel(R) Xeon(R)"},
        {"empty name", "model name\t:\n", ""},
        {"arm64 has none", "processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd0c\n", std::nullopt},
        {"'model' alone is not the name", "model\t\t: 140\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::firstModelName(row.cpuinfo), row.expected);
    }
}

// Ranges include both ends, so "0,2-3,8" counts 1 + 2 + 1 = 4. One malformed piece refuses the
// whole list instead of counting the rest. A single final newline is accepted, but a blank before
// it is not. The last row's range has 2^64 members, which no std::int64_t can hold.
TEST(MachineFilesTests, CountsAKernelCPUList) {
    struct Row {
        std::string text;
        std::optional<std::int64_t> expected;
    };
    const Row rows[] = {
        {"0\n", 1},
        {"0-7\n", 8},
        {"0-15", 16},
        {"0,2-3,8\n", 4},
        {"0-3,8-11\n", 8},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"3-1\n", std::nullopt},
        {"0-\n", std::nullopt},
        {"a-b\n", std::nullopt},
        {"0,,1\n", std::nullopt},
        {"0-7 \n", std::nullopt},
        {"-1\n", std::nullopt},
        {"0-18446744073709551615\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(detail::countCPUList(row.text), row.expected);
    }
}

// Inside double quotes a backslash disappears before a quote, a dollar sign or another backslash,
// but stays before other characters such as n. An empty value counts as no name, unlike in
// firstModelName, so the version text can leave that part out.
TEST(MachineFilesTests, UnquotesPrettyName) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"double quotes", "NAME=x\nPRETTY_NAME=\"Fedora Linux 40 (Workstation Edition)\"\n",
         "Fedora Linux 40 (Workstation Edition)"},
        {"single quotes", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"bare word", "PRETTY_NAME=Gentoo\n", "Gentoo"},
        {"escapes inside double quotes", "PRETTY_NAME=\"Say \\\"hi\\\" \\$5 \\\\ \\n\"\n",
         "Say \"hi\" $5 \\ \\n"},
        {"escaped space in a bare word", "PRETTY_NAME=Void\\ Linux\n", "Void Linux"},
        {"last assignment wins", "PRETTY_NAME=\"Old\"\nPRETTY_NAME=\"New\"\n", "New"},
        {"no newline at the end", "PRETTY_NAME=\"Alpine Linux v3.20\"", "Alpine Linux v3.20"},
        {"indented line is not an assignment", "  PRETTY_NAME=\"x\"\n", std::nullopt},
        {"commented out", "#PRETTY_NAME=\"x\"\n", std::nullopt},
        {"empty", "PRETTY_NAME=\"\"\n", std::nullopt},
        {"unclosed quote", "PRETTY_NAME=\"Debian\n", std::nullopt},
        {"blank inside a bare value", "PRETTY_NAME=Debian GNU\n", std::nullopt},
        {"missing", "NAME=\"Debian\"\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::prettyName(row.text), row.expected);
    }
}

TEST(MachineFilesTests, TextValuesFollowSysctlbyname) {
    LinuxKernelValues kernel(kFixtures / "machine-laptop");
    // The length is given because a std::string made from the bare literal would stop at the NUL:
    // 11 characters and the NUL make 12.
    const std::string model("XPS 13 9310\0", 12);  // newline dropped, NUL added

    // Starting from 0 shows that the query with a null buffer writes the size itself.
    std::size_t size = 0;
    ASSERT_EQ(kernel.sysctlByName("hw.model", nullptr, &size), 0);
    EXPECT_EQ(size, model.size());

    std::string buffer(64, 'x');
    // The size goes in as the room available and comes out as the bytes written, so it has to be
    // set again before each call that passes a buffer.
    size = buffer.size();
    ASSERT_EQ(kernel.sysctlByName("hw.model", buffer.data(), &size), 0);
    EXPECT_EQ(buffer.substr(0, size), model);

    // The call still returns 0, and the size tells the 4 bytes copied, not the 12 of the whole
    // value. No NUL is placed in a cut value, so the size is the only guide to its end.
    size = 4;  // a short buffer gets the start of the value
    ASSERT_EQ(kernel.sysctlByName("hw.model", buffer.data(), &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(buffer.substr(0, 4), "XPS ");

    // Names match exactly, as the one with a trailing blank shows. An unknown name fails both with
    // a buffer and as a size query.
    for (const char* unknown : {"hw.memsize", "kern.osversion", "", "hw.model "}) {
        SCOPED_TRACE(unknown);
        size = buffer.size();
        EXPECT_EQ(kernel.sysctlByName(unknown, buffer.data(), &size), -1);
        EXPECT_EQ(kernel.sysctlByName(unknown, nullptr, &size), -1);
    }
    EXPECT_EQ(kernel.sysctlByName(nullptr, nullptr, &size), -1);
    EXPECT_EQ(kernel.sysctlByName("hw.model", nullptr, nullptr), -1);
}

TEST(MachineFilesTests, DevicetreeModelKeepsTheKernelsBytes) {
    LinuxKernelValues kernel(kFixtures / "machine-arm-workstation");
    std::size_t size = 0;
    ASSERT_EQ(kernel.sysctlByName("hw.model", nullptr, &size), 0);
    std::string buffer(size, 'x');
    ASSERT_EQ(kernel.sysctlByName("hw.model", buffer.data(), &size), 0);
    // 26 characters and one NUL: the value already ends in a NUL here, so adding another, as is
    // done for the laptop's text, would give 28 bytes.
    EXPECT_EQ(buffer, std::string("SolidRun LX2160A Honeycomb\0", 27));
    EXPECT_EQ(kernel.sysctlByName("machdep.cpu.brand_string", nullptr, &size), -1);
}

TEST(MachineFilesTests, ProcessInfoOfTheFixtureMachines) {
    struct Row {
        const char* machine;
        std::uint64_t memTotalKB;
        std::int64_t processors;
    };
    const Row rows[] = {
        {"machine-laptop", 16092476, 8},
        {"machine-arm-workstation", 32817152, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        LinuxProcessInfo process(kFixtures / row.machine);
        // MemTotal is in units of 1024 bytes: 16092476 becomes 16478695424.
        EXPECT_EQ(process.physicalMemory(), row.memTotalKB * 1024);
        EXPECT_EQ(process.processorCount(), row.processors);
    }
}

TEST(MachineFilesTests, VersionTextFromWhateverFilesThereAre) {
    struct Row {
        const char* name;
        // An absent optional means the file is not created at all, which differs from a file
        // without the wanted content: only the former lets /usr/lib be consulted.
        std::optional<std::string> etc;
        std::optional<std::string> usrLib;
        std::optional<std::string> release;
        std::string expected;
    };
    const Row rows[] = {
        {"both parts", "PRETTY_NAME=\"Arch Linux\"\n", std::nullopt, "6.9.7-arch1-1\n",
         "Arch Linux, Linux 6.9.7-arch1-1"},
        {"/etc wins over /usr/lib", "PRETTY_NAME=\"A\"\n", "PRETTY_NAME=\"B\"\n", "6.1\n",
         "A, Linux 6.1"},
        // os-release(5): /usr/lib/os-release is only read when /etc/os-release does not exist.
        {"/etc without the name hides /usr/lib", "NAME=A\n", "PRETTY_NAME=\"B\"\n", "6.1\n",
         "Linux 6.1"},
        {"name only", "PRETTY_NAME=\"Arch Linux\"\n", std::nullopt, std::nullopt, "Arch Linux"},
        {"release only", std::nullopt, std::nullopt, "6.9.7-arch1-1\n", "Linux 6.9.7-arch1-1"},
        {"empty release", std::nullopt, std::nullopt, "\n", "Linux"},
        {"neither", std::nullopt, std::nullopt, std::nullopt, "Linux"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh root for each row, so no file of an earlier row can supply a part that this one
        // leaves out.
        TemporaryDirectory root;
        if (row.etc) {
            writeFile(root.path() / "etc/os-release", *row.etc);
        }
        if (row.usrLib) {
            writeFile(root.path() / "usr/lib/os-release", *row.usrLib);
        }
        if (row.release) {
            writeFile(root.path() / "proc/sys/kernel/osrelease", *row.release);
        }
        LinuxProcessInfo process(root.path());
        EXPECT_EQ(process.operatingSystemVersionString(), row.expected);
    }
}

TEST(MachineFilesTests, UnreadableFilesFallBack) {
    TemporaryDirectory root;
    writeFile(root.path() / "sys/devices/system/cpu/online", "garbage\n");
    writeFile(root.path() / "proc/meminfo", "MemTotal: lots\n");
    writeFile(root.path() / "proc/cpuinfo", "");
    // The swap line lacks its size and used fields. The whole query then fails, rather than
    // reporting no swap in use.
    writeFile(root.path() / "proc/swaps", "Filename Type Size Used Priority\n/dev/sda2 x\n");
    LinuxProcessInfo process(root.path());
    // The fallback asks the running system and not the fixture root, so the expected count is
    // taken from the same call instead of being fixed.
    EXPECT_EQ(process.processorCount(), ::sysconf(_SC_NPROCESSORS_ONLN));
    // Memory has no such fallback: 0 stands for an unknown amount.
    EXPECT_EQ(process.physicalMemory(), 0u);
    LinuxKernelValues kernel(root.path());
    std::size_t size = 0;
    EXPECT_EQ(kernel.sysctlByName("machdep.cpu.brand_string", nullptr, &size), -1);
    XswUsage swap;
    size = sizeof swap;
    EXPECT_EQ(kernel.sysctlByName("vm.swapusage", &swap, &size), -1);
}

}  // namespace
}  // namespace orrelin::platform
