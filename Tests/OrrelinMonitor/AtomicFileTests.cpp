// Replacing a file as a whole: the content and mode it leaves, what a failure leaves, and a
// reader that never catches a file half written.
#include "OrrelinMonitor/AtomicFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OrrelinSensors/TemporaryDirectory.hpp"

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
