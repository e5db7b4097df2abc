// /proc files of many records read whole: the kernel hands such a file out about a page per
// read, whatever the buffer, so a reader that takes one short read for the whole file loses
// every disk or swap area listed after the first page. A read seam here hands out one page at a
// time, as the kernel's sequential files do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OrrelinPlatform/Linux/MachineFiles.hpp"
#include "OrrelinPlatform/Linux/ProcDiskstats.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPage = 4096;

ssize_t readOnePage(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, std::min(size, kPage), offset);
}

// Appends a line to the file it reads before each of the first five reads: a file that grows
// while it is read.
std::string gGrowingPath;
int gGrowths = 0;
ssize_t readWhileGrowing(int fd, void* buffer, std::size_t size, off_t offset) {
    if (gGrowths < 5) {
        ++gGrowths;
        std::ofstream(gGrowingPath, std::ios::app) << "grown\n";
    }
    return ::pread(fd, buffer, std::min(size, kPage), offset);
}

// Never says the file ended: every read hands out a page more.
ssize_t readWithoutEnd(int, void* buffer, std::size_t size, off_t) {
    const std::size_t count = std::min(size, kPage);
    std::fill_n(static_cast<char*>(buffer), count, 'x');
    return static_cast<ssize_t>(count);
}

class LongKernelFilesTests : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::path(::testing::TempDir()) /
                     ("orrelin-long-kernel-files-" + std::to_string(::getpid()));
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = directory_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path directory_;
};

TEST_F(LongKernelFilesTests, ReadsADiskstatsOfManyPagesToItsLastDisk) {
    // 20-field lines of a current kernel, about 100 bytes each: 1,000 disks make 100 KiB.
    std::string text;
    for (int disk = 0; disk < 1000; ++disk) {
        text += "   8      " + std::to_string(disk * 16) + " sd" + std::to_string(disk) +
                " 5000 10 40000 900 7000 20 80000 1200 0 2100 2300 0 0 0 0 30 40\n";
    }
    ASSERT_GT(text.size(), std::size_t{64} << 10);
    std::optional<KernelFile> file =
        KernelFile::open(write("diskstats", text), KernelFile::Mode::read, &readOnePage);
    ASSERT_TRUE(file);
    for (int pass = 0; pass < 2; ++pass) {  // the second read reuses the grown buffer
        SCOPED_TRACE(pass);
        std::optional<std::string_view> read = file->readWhole();
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, text);
        std::vector<detail::DiskstatsLine> lines;
        detail::parseDiskstats(*read, lines);
        ASSERT_EQ(lines.size(), 1000u);
        EXPECT_EQ(lines.back().name, "sd999");
        EXPECT_EQ(lines.back().bytesWritten, 80000u * 512);
    }
}

TEST_F(LongKernelFilesTests, ReadsASwapsOfManyPagesToItsLastArea) {
    std::string text = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    for (int area = 0; area < 1500; ++area) {
        text += "/var/swap/area-" + std::to_string(area) +
                "                   \tfile\t\t1024\t\t8\t\t-2\n";
    }
    ASSERT_GT(text.size(), std::size_t{64} << 10);
    std::optional<KernelFile> file =
        KernelFile::open(write("swaps", text), KernelFile::Mode::read, &readOnePage);
    ASSERT_TRUE(file);
    std::optional<std::string_view> read = file->readWhole();
    ASSERT_TRUE(read);
    EXPECT_EQ(detail::parseProcSwaps(*read), (detail::SwapKilobytes{1024 * 1500, 8 * 1500}));
}

TEST_F(LongKernelFilesTests, AFileThatKeepsGrowingIsReadOrRefusedNeverLost) {
    const std::string start(3 * kPage, 'a');
    gGrowingPath = write("growing", start + "\n").string();
    gGrowths = 0;
    std::optional<KernelFile> growing =
        KernelFile::open(gGrowingPath, KernelFile::Mode::read, &readWhileGrowing);
    ASSERT_TRUE(growing);
    std::optional<std::string_view> read = growing->readWhole();
    ASSERT_TRUE(read);
    std::string grown = start + "\n";
    for (int growth = 0; growth < 5; ++growth) {
        grown += "grown\n";
    }
    EXPECT_EQ(*read, grown);

    // A file that never ends is refused at the reader's limit instead of read for ever.
    std::optional<KernelFile> endless =
        KernelFile::open(write("endless", "x"), KernelFile::Mode::read, &readWithoutEnd);
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->readWhole(), std::nullopt);
}

std::string plainRead(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Live: the kernel's own sequential files, a page per read, come back as one plain read gives
// them. These two change only when a mount or a module comes or goes, so a difference that
// stays over three tries is the reader's.
TEST(LongKernelFilesLiveTests, ReadsTheKernelsFilesAPageAtATime) {
    for (const char* path : {"/proc/self/mountinfo", "/proc/modules"}) {
        SCOPED_TRACE(path);
        std::optional<KernelFile> file = KernelFile::open(path, KernelFile::Mode::read, &readOnePage);
        if (!file) {
            continue;  // no such file in this kernel or container
        }
        std::string paged;
        std::string plain;
        for (int attempt = 0; attempt < 3 && (attempt == 0 || paged != plain); ++attempt) {
            std::optional<std::string_view> read = file->readWhole();
            ASSERT_TRUE(read);
            paged = std::string(*read);
            plain = plainRead(path);
        }
        EXPECT_EQ(paged, plain);
        EXPECT_FALSE(paged.empty());
    }
}

}  // namespace
}  // namespace orrelin::platform
