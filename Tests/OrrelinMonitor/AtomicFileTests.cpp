// Replacing a file as a whole: the content and mode it leaves, what a failure leaves, and a
// reader that never catches a file half written.
#include "OrrelinMonitor/AtomicFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace orrelin::monitor {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

std::vector<std::string> entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTests, ReplacesTheFileReadableByOthersAndLeavesNothingElse) {
    TemporaryDirectory directory;
    const fs::path file = directory.path() / "orrelin.prom";
    const mode_t previousMask = umask(077);
    EXPECT_EQ(replaceFile(file, "first\n"), std::nullopt);
    EXPECT_EQ(replaceFile(file, "second\n"), std::nullopt);
    umask(previousMask);
    EXPECT_EQ(readFile(file), "second\n");
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // node_exporter usually runs as a user of its own.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(entries(directory.path()), std::vector<std::string>{"orrelin.prom"});
}

TEST(AtomicFileTests, AFailureLeavesThePreviousStateAndNoTemporaryFile) {
    TemporaryDirectory directory;
    const auto missing = replaceFile(directory.path() / "none" / "orrelin.prom", "x");
    ASSERT_TRUE(missing.has_value());
    // The line names the file it could not write, then why.
    EXPECT_TRUE(missing->starts_with("cannot write " +
                                     (directory.path() / "none" / "orrelin.prom").string() + ": "))
        << *missing;
    EXPECT_NE(missing->find((directory.path() / "none").string()), std::string::npos) << *missing;
    EXPECT_NE(missing->find("No such file or directory"), std::string::npos) << *missing;

    // A directory in the file's place cannot be replaced by a file.
    const fs::path occupied = directory.path() / "orrelin.prom";
    writeFile(occupied / "inside", "kept");
    const auto refused = replaceFile(occupied, "x");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find(occupied.string()), std::string::npos) << *refused;
    EXPECT_EQ(readFile(occupied / "inside"), "kept");
    EXPECT_EQ(entries(directory.path()), std::vector<std::string>{"orrelin.prom"});
}

TEST(AtomicFileTests, RefusesToReplaceWhatIsNoRegularFile) {
    TemporaryDirectory directory;
    const fs::path fifo = directory.path() / "fifo.prom";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = directory.path() / "folder.prom";
    fs::create_directories(folder);
    const fs::path file = directory.path() / "file.prom";
    writeFile(file, "old");
    const fs::path link = directory.path() / "link.prom";
    fs::create_symlink(file, link);
    const fs::path dangling = directory.path() / "dangling.prom";
    fs::create_symlink(directory.path() / "nowhere", dangling);
    struct Row {
        fs::path path;
        std::optional<std::string> kind;  // absent: may be replaced
    };
    const std::vector<Row> rows{
        {fifo, "a FIFO"},
        {folder, "a directory"},
        {"/dev/null", "a character device"},
        {file, std::nullopt},
        {link, std::nullopt},
        {dangling, std::nullopt},
        {directory.path() / "new.prom", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.string());
        const auto refused = whyNotReplaceable(row.path);
        if (!row.kind) {
            EXPECT_EQ(refused, std::nullopt);
            continue;
        }
        EXPECT_EQ(refused, row.path.string() + " is " + *row.kind + ", not a regular file");
    }

    // replaceFile refuses the same, leaving the FIFO in place and no temporary file.
    const auto written = replaceFile(fifo, "x");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, "cannot write " + fifo.string() + " is a FIFO, not a regular file");
    struct stat status {};
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // A link is replaced by the file; what it pointed to is never written.
    EXPECT_EQ(replaceFile(link, "new"), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), "new");
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(entries(directory.path()),
              (std::vector<std::string>{"dangling.prom", "fifo.prom", "file.prom", "folder.prom",
                                        "link.prom"}));
}

TEST(AtomicFileTests, RemovesOnlyTheLeftoverTemporaryFilesOfItsOwnTarget) {
    TemporaryDirectory directory;
    const fs::path target = directory.path() / "orrelin.prom";
    const std::vector<std::string> leftovers{".orrelin.prom.a1B2c3", ".orrelin.prom.XXXXXX"};
    const std::vector<std::string> kept{
        ".orrelin.prom.a1B2c",    // five characters: not from mkstemp
        ".orrelin.prom.a1B2c3d",  // seven
        ".orrelin.prom.a1B2-3",   // not a letter or digit
        ".other.prom.a1B2c3",     // another target's
        "orrelin.prom.a1B2c3",    // no leading dot
        "orrelin.prom",           // the target itself
    };
    for (const auto& name : leftovers) {
        writeFile(directory.path() / name, "half a frame");
    }
    for (const auto& name : kept) {
        writeFile(directory.path() / name, "someone else's");
    }
    // A folder and a link by the pattern are not files this program wrote.
    fs::create_directories(directory.path() / ".orrelin.prom.dir123" / "inside");
    fs::create_symlink(directory.path() / "orrelin.prom",
                       directory.path() / ".orrelin.prom.lnk123");

    EXPECT_EQ(removeLeftoverTemporaryFiles(target), leftovers.size());
    std::vector<std::string> expected = kept;
    expected.push_back(".orrelin.prom.dir123");
    expected.push_back(".orrelin.prom.lnk123");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(directory.path()), expected);
    EXPECT_EQ(removeLeftoverTemporaryFiles(target), 0u);
    EXPECT_EQ(removeLeftoverTemporaryFiles(directory.path() / "missing" / "orrelin.prom"), 0u);
}

TEST(AtomicFileTests, AReaderFindsTheOldContentOrTheNewNeverAMix) {
    TemporaryDirectory directory;
    const fs::path file = directory.path() / "orrelin.prom";
    // Large enough that a plain rewrite would be seen half done.
    const std::string first(1 << 20, 'a');
    const std::string second(1 << 19, 'b');
    ASSERT_EQ(replaceFile(file, first), std::nullopt);
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = readFile(file);
            if (seen != first && seen != second) {
                ++mixed;
            }
            ++reads;
        }
    });
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(replaceFile(file, round % 2 == 0 ? second : first), std::nullopt);
    }
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace orrelin::monitor
