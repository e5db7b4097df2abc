// Kernel files: the integer parser against what drivers and broken files leave in sysfs
// attributes, attribute-name numbering, and re-reading an open file in place.
#include "OrrelinPlatform/Posix/KernelFile.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Support/BlockingOpen.hpp"

namespace orrelin::platform {
namespace {

// Accepts an optional minus sign, digits and at most one final newline. The result is 64 bits
// wide, but values must fit the signed 32-bit range, both ends included: 2147483647 passes and
// 2147483648 does not. Anything else gives no value rather than a partial one, so "45.5" is not
// read as 45.
TEST(KernelFileTests, ParsesHwmonIntegers) {
    struct Row {
        std::string_view text;
        std::optional<std::int64_t> value;
    };
    const Row rows[] = {
        {"45000\n", 45000},
        {"45000", 45000},
        {"-5250\n", -5250},
        {"0\n", 0},
        {"2147483647\n", 2147483647},
        {"-2147483648\n", -2147483648LL},
        {"2147483648\n", std::nullopt},  // beyond any sensor: garbage
        {"-2147483649\n", std::nullopt},
        {"99999999999999999999999\n", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"abc\n", std::nullopt},
        {"45000 \n", std::nullopt},
        {"45000\n\n", std::nullopt},
        {" 45000\n", std::nullopt},
        {"+45000\n", std::nullopt},
        {"45.5\n", std::nullopt},
        {"-\n", std::nullopt},
    };
    for (const Row& row : rows) {
        // Printed in quotes with escapes, so that the rows "" and "\n" can be told apart in a
        // failure.
        SCOPED_TRACE(::testing::PrintToString(std::string(row.text)));
        EXPECT_EQ(parseSysfsInteger(row.text), row.value);
    }
}

// The whole name must be the stem, at least one digit and the suffix. With stem "temp" and suffix
// "_input", temp10_input gives 10, while temp-1_input gives nothing because a sign is no digit. An
// empty suffix means that the digits run to the end.
TEST(KernelFileTests, NumbersAttributeNames) {
    struct Row {
        std::string_view file, stem, suffix;
        std::optional<unsigned long> number;
    };
    const Row rows[] = {
        {"temp1_input", "temp", "_input", 1},
        {"temp10_input", "temp", "_input", 10},
        {"hwmon12", "hwmon", "", 12},
        {"temp_input", "temp", "_input", std::nullopt},
        {"tempx_input", "temp", "_input", std::nullopt},
        {"temp1_label", "temp", "_input", std::nullopt},
        {"temp-1_input", "temp", "_input", std::nullopt},
        {"fan1_input", "temp", "_input", std::nullopt},
        {"hwmon", "hwmon", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file));
        EXPECT_EQ(attributeNumber(row.file, row.stem, row.suffix), row.number);
    }
}

TEST(KernelFileTests, ReReadsAnOpenAttributeInPlace) {
    std::filesystem::path path = ::testing::TempDir() + "sysfs-file-reread";
    // The unnamed stream is closed at the end of the statement, so the contents are in the file
    // before it is opened for reading.
    std::ofstream(path) << "45000\n";
    std::optional<KernelFile> file = KernelFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->readInteger(), 45000);
    EXPECT_EQ(file->readInteger(), 45000);  // a second read starts at offset 0 again

    // Truncating keeps the same inode, which the open descriptor still refers to; a file renamed
    // into place would not be seen through it.
    std::ofstream(path, std::ios::trunc) << "-750\n";  // same file, new contents
    EXPECT_EQ(file->readInteger(), -750);
    std::ofstream(path, std::ios::trunc) << "";
    // An emptied file gives no value; the earlier -750 must not be handed out again.
    EXPECT_EQ(file->readInteger(), std::nullopt);
    std::filesystem::remove(path);
}

TEST(KernelFileTests, OpensOnlyRegularFiles) {
    std::filesystem::path directory = ::testing::TempDir() + "sysfs-file-directory";
    std::filesystem::create_directories(directory);
    // POSIX lets a directory be opened for reading, so a successful open alone is not enough; the
    // kind has to be checked too.
    EXPECT_FALSE(KernelFile::open(directory));
    EXPECT_FALSE(KernelFile::open(directory / "missing"));
    EXPECT_EQ(readAttribute(directory / "missing"), std::nullopt);
}

}  // namespace
}  // namespace orrelin::platform

namespace orrelin::platform {
namespace {

TEST(KernelFileTests, RefusesANamedPipeWithoutWaitingForAWriter) {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and from then
    // on it holds the real path.
    char pattern[] = "/tmp/orrelin-sysfs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path fifo = std::filesystem::path(pattern) / "temp1_input";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both modes matter: opening a FIFO for reading normally waits for a writer, while on Linux
    // opening it for both succeeds at once, so there only the check of its kind can refuse it.
    for (const KernelFile::Mode mode : {KernelFile::Mode::read, KernelFile::Mode::readWrite}) {
        SCOPED_TRACE(mode == KernelFile::Mode::read ? "read" : "read and write");
        // Starts as true, so that false proves that the call ran and refused.
        bool opened = true;
        EXPECT_TRUE(testing::returnsWithoutAWriter(
            fifo, [&] { opened = KernelFile::open(fifo, mode).has_value(); }));
        EXPECT_FALSE(opened);
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace orrelin::platform
