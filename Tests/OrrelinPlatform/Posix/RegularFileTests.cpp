// The one read of a regular file: what it refuses, each with its own reason and without waiting,
// what it reads, its cap, and the read errors that tests inject through its seam.
#include "OrrelinPlatform/Posix/RegularFile.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "Support/TemporaryDirectory.hpp"
#include "Support/BlockingOpen.hpp"

namespace orrelin::platform {
namespace {

namespace fs = std::filesystem;
using Kind = FileError::Kind;

// Runs readRegularFile over tables of paths, caps and options and compares its result, a variant
// of contents or FileError, as a whole; this function words that result for a failure message. One
// test replaces the actual read with functions that imitate endless, failing and interrupted
// files. The last two call openRegularFile and inspect the descriptor and the status it returns.
// The tests share the fixture's code but not its folder, as GoogleTest builds a new fixture for
// each.
std::string describe(const std::variant<std::string, FileError>& result) {
    if (const auto* text = std::get_if<std::string>(&result)) {
        return "contents \"" + *text + "\"";
    }
    const FileError& error = std::get<FileError>(result);
    return "error kind " + std::to_string(static_cast<int>(error.kind)) + ", errno " +
           std::to_string(error.error);
}

class RegularFileTests : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty folder path,
    // path("file") would be plain "file", and the tests would write into the working directory.
    void SetUp() override { ASSERT_FALSE(directory_.path().empty()); }

    fs::path path(std::string_view name) const { return directory_.path() / name; }

    testing::TemporaryDirectory directory_;
};

TEST_F(RegularFileTests, RefusesWhatIsNoRegularFileEachWithItsOwnReason) {
    testing::writeFile(path("file"), "twelve bytes");
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("file"), path("link"));
    // Tells a refused link from a missing target: without following, the answer must be
    // symbolicLink and not ENOENT.
    fs::create_symlink(path("missing"), path("dangling"));
    struct Row {
        const char* name;
        fs::path path;
        OpenOptions options;
        std::size_t cap;
        std::variant<std::string, FileError> expected;
    };
    const OpenOptions noLink{.followSymbolicLink = false};
    // "twelve bytes" is 12 characters long, so a cap of 12 returns it whole and a cap of 11
    // refuses it. "Below a file" expects ENOTDIR, because a regular file stands where the path
    // needs a folder.
    const Row rows[] = {
        {"regular file", path("file"), {}, 64, std::string("twelve bytes")},
        {"exactly the cap", path("file"), {}, 12, std::string("twelve bytes")},
        {"one byte over the cap", path("file"), {}, 11, FileError{Kind::tooLarge}},
        {"folder", path("folder"), {}, 64, FileError{Kind::directory}},
        {"FIFO", path("fifo"), {}, 64, FileError{Kind::fifo}},
        {"device", "/dev/null", {}, 64, FileError{Kind::device}},
        {"link followed", path("link"), {}, 64, std::string("twelve bytes")},
        {"link where none is allowed", path("link"), noLink, 64, FileError{Kind::symbolicLink}},
        {"dangling link where none is allowed", path("dangling"), noLink, 64,
         FileError{Kind::symbolicLink}},
        {"missing", path("missing"), {}, 64, FileError::system(ENOENT)},
        {"below a file", path("file") / "x", {}, 64, FileError::system(ENOTDIR)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts out as an empty string, which no row expects, so a result that was never assigned
        // cannot pass.
        std::variant<std::string, FileError> result;
        // A FIFO without a writer must be refused at once, not waited for.
        ASSERT_TRUE(testing::returnsWithoutAWriter(
            path("fifo"), [&] { result = readRegularFile(row.path, row.cap, row.options); }));
        EXPECT_EQ(result, row.expected) << describe(result);
    }
}

TEST_F(RegularFileTests, KeepsTheStartOfALongerFileWhenAskedTo) {
    testing::writeFile(path("entry"), "0123456789");
    struct Row {
        std::size_t cap;
        std::string expected;
    };
    // A cap of 0 is a valid request that yields no text, 4 cuts the file, 10 fits it exactly, and
    // 64 adds nothing beyond its end.
    const Row rows[] = {{0, ""}, {4, "0123"}, {10, "0123456789"}, {64, "0123456789"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cap);
        // The expected variant stands in parentheses because the macro would otherwise split its
        // arguments at the comma between the template parameters.
        EXPECT_EQ(readRegularFile(path("entry"), row.cap, {}, BeyondCap::keepStart),
                  (std::variant<std::string, FileError>(row.expected)));
    }
}

TEST_F(RegularFileTests, ReadsAFileLargerThanOneBufferWhole) {
    const std::string large(100000, 'x');
    testing::writeFile(path("large"), large);
    // The cap equals the size, so a lost piece shows as a mismatch and a miscount upwards as
    // tooLarge.
    EXPECT_EQ(readRegularFile(path("large"), large.size()),
              (std::variant<std::string, FileError>(large)));
}

// A file whose size fstat does not know (as under /proc) is held to the cap while it is read.
ssize_t endlessZeros(int, void* buffer, std::size_t size, off_t) {
    // Fills whatever is asked for and never returns 0, the sign of the end of a file, so only the
    // cap can stop the reader.
    std::fill_n(static_cast<char*>(buffer), size, '0');
    return static_cast<ssize_t>(size);
}
ssize_t failsWithEIO(int, void*, std::size_t, off_t) {
    // Reports failure as pread does, by -1 with the cause in errno, which is where the expected
    // EIO comes from.
    errno = EIO;
    return -1;
}
// Interrupted once, then a short file.
bool interrupted = false;
ssize_t interruptedThenShort(int, void* buffer, std::size_t size, off_t offset) {
    if (!interrupted) {
        interrupted = true;
        errno = EINTR;
        return -1;
    }
    // Returning 0 ends the file. The calls run like this: the first fails with EINTR, the retry at
    // offset 0 delivers "ok", and one at offset 2 finds the end. The size test keeps the two
    // writes below inside the buffer.
    if (offset > 0 || size < 2) {
        return 0;
    }
    static_cast<char*>(buffer)[0] = 'o';
    static_cast<char*>(buffer)[1] = 'k';
    return 2;
}

TEST_F(RegularFileTests, ReportsWhatTheReadSeamReturns) {
    // Really empty on disk, so any contents in a result can only have come from the injected
    // function.
    testing::writeFile(path("empty"), "");
    struct Row {
        const char* name;
        ReadFunction read;
        BeyondCap beyondCap;
        std::variant<std::string, FileError> expected;
    };
    // With the cap of 8 used below, the same endless input gives tooLarge when excess is refused
    // and eight '0' characters when the start is kept.
    const Row rows[] = {
        {"endless file", &endlessZeros, BeyondCap::refuse, FileError{Kind::tooLarge}},
        {"endless file, start kept", &endlessZeros, BeyondCap::keepStart, std::string(8, '0')},
        {"read error", &failsWithEIO, BeyondCap::refuse, FileError::system(EIO)},
        {"interrupted read", &interruptedThenShort, BeyondCap::refuse, std::string("ok")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The flag outlives a row and a whole test, so without this reset a repeated run would
        // skip the interruption.
        interrupted = false;
        EXPECT_EQ(readRegularFile(path("empty"), 8, {}, row.beyondCap, row.read), row.expected);
    }
}

TEST_F(RegularFileTests, OpensForWritingWhenAskedAndSaysWhatFstatSaw) {
    testing::writeFile(path("attribute"), "1\n");
    auto opened = openRegularFile(path("attribute"), OpenOptions{.writable = true});
    auto* file = std::get_if<OpenRegularFile>(&opened);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->status.st_size, 2);
    // Overwrites two bytes with two at offset 0, so the read below finds exactly the new text.
    EXPECT_EQ(::pwrite(file->descriptor.get(), "0\n", 2, 0), 2);
    EXPECT_EQ(testing::readFile(path("attribute")), "0\n");
    // Reads block again once the file is known to be regular.
    const int flags = ::fcntl(file->descriptor.get(), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    // Close-on-exec belongs to the descriptor and is read with F_GETFD, unlike the status flags
    // above. It keeps the file from leaking into programs the process starts.
    EXPECT_NE(::fcntl(file->descriptor.get(), F_GETFD) & FD_CLOEXEC, 0);
}

// A lock file: made private when missing, opened as it is when present, and never made through
// a link planted under its name.
TEST_F(RegularFileTests, CreatesAMissingFilePrivatelyAndKeepsAnExistingOne) {
    const OpenOptions creating{.followSymbolicLink = false, .writable = true,
                               .createPrivately = true};
    {
        auto opened = openRegularFile(path("new.lock"), creating);
        auto* file = std::get_if<OpenRegularFile>(&opened);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->status.st_size, 0);
        // The mask keeps the bits of group and others: 0600 leaves 0, while 0644 would leave 044
        // and fail.
        EXPECT_EQ(file->status.st_mode & 0077, 0u) << "others may use it";
    }
    testing::writeFile(path("old.lock"), "kept");
    {
        auto opened = openRegularFile(path("old.lock"), creating);
        ASSERT_TRUE(std::holds_alternative<OpenRegularFile>(opened));
        // The option to create must not truncate a file that is already there.
        EXPECT_EQ(testing::readFile(path("old.lock")), "kept");
    }
    // The target does not exist, so an open that followed the link while creating would make
    // "nowhere"; its absence is checked below.
    fs::create_symlink(path("nowhere"), path("planted.lock"));
    const auto planted = openRegularFile(path("planted.lock"), creating);
    ASSERT_TRUE(std::holds_alternative<FileError>(planted));
    EXPECT_EQ(std::get<FileError>(planted).kind, Kind::symbolicLink);
    EXPECT_FALSE(fs::exists(path("nowhere"))) << "the link was followed";
    // Without the option nothing is made.
    EXPECT_TRUE(std::holds_alternative<FileError>(
        openRegularFile(path("missing.lock"), OpenOptions{.writable = true})));
    EXPECT_FALSE(fs::exists(path("missing.lock")));
}

}  // namespace
}  // namespace orrelin::platform
